// SPDX-License-Identifier: GPL-3.0-or-later
// A window that is made when it is first wanted: the start builds only the
// main window, and a dialog that is never opened costs nothing.
#pragma once

#include <functional>
#include <utility>

template <class Window>
class LazyWindow {
public:
    // make builds the window (a child of the main window, which owns it) and
    // wires it; it runs once, at the first use.
    void SetMaker(std::function<Window *()> make) { m_make = std::move(make); }

    Window *get() const
    {
        if (!m_window)
            m_window = m_make();
        return m_window;
    }
    Window *operator->() const { return get(); }
    Window &operator*() const { return *get(); }
    operator Window *() const { return get(); }
    // The window if it was made already, else nullptr.
    Window *IfMade() const { return m_window; }

private:
    std::function<Window *()> m_make;
    mutable Window *m_window = nullptr;
};
