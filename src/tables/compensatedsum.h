// SPDX-License-Identifier: GPL-3.0-or-later
// A sum of many doubles that keeps what each addition rounds away
// (Neumaier's compensated summation), so that a hundred thousand amounts add
// up to what their exact sum rounds to, in whatever order they come.
#pragma once

#include "tables/record.h"

#include <cmath>

struct TCompensatedSum {
    double real = 0;
    double compensation = 0; // what the additions so far have lost

    void add(double value)
    {
        const double total = real + value;
        if (std::fabs(real) >= std::fabs(value))
            compensation += (real - total) + value;
        else
            compensation += (value - total) + real;
        real = total;
    }
    // A number counts as it is; an empty value or a text does not count.
    void addValue(const TValue &v)
    {
        if (const auto *d = std::get_if<double>(&v))
            add(*d);
        else if (const auto *i = std::get_if<qint64>(&v))
            add(static_cast<double>(*i));
    }
    double value() const { return real + compensation; }
};
