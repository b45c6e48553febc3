// SPDX-License-Identifier: GPL-3.0-or-later
// The shared standard icons.
#include "ui/icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>
#include <utility>
#include <QPair>
#include <QPointer>
#include <QWidget>

QIcon StandardIcon(const QWidget *widget, QStyle::StandardPixmap which)
{
    QStyle *style = widget->style();
    // Keyed by the style too: a widget may have a style of its own, and a
    // style that goes frees its address for another one.
    struct Made {
        QPointer<QStyle> style;
        QIcon icon;
    };
    static QHash<QPair<const QStyle *, int>, Made> made;
    const QPair<const QStyle *, int> key(style, static_cast<int>(which));
    auto found = made.find(key);
    if (found == made.end() || found->style.isNull())
        found = made.insert(key, Made{style, style->standardIcon(which)});
    return found->icon;
}

namespace {

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString file) : m_file(std::move(file)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize pixels = size * scale;
        const QString key = QString::number(pixels.width()) + u'x' + QString::number(pixels.height()) + u'/'
            + QString::number(static_cast<int>(mode));
        auto found = m_drawn.constFind(key);
        if (found != m_drawn.constEnd())
            return *found;
        QPixmap drawn;
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, scaledPixmap(size, QIcon::Normal, QIcon::Off, scale),
                                                               &option);
        } else {
            drawn = QPixmap(pixels);
            drawn.fill(Qt::transparent);
            if (!m_renderer)
                m_renderer = std::make_unique<QSvgRenderer>(m_file);
            QPainter painter(&drawn);
            m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        drawn.setDevicePixelRatio(scale);
        m_drawn.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new SvgIconEngine(m_file); }
    QString key() const override { return QStringLiteral("TalveroSvgIconEngine"); }
    bool isNull() override { return m_file.isEmpty(); }

private:
    QString m_file;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<QString, QPixmap> m_drawn;
};

} // namespace

QIcon SvgIcon(const QString &file)
{
    return QIcon(new SvgIconEngine(file));
}
