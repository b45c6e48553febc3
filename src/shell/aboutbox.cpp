// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, fixed at its design size and centred on the screen.
#include "shell/aboutbox.h"

#include "ui/fonts.h"
#include "ui/formscaling.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

// Paints the logo stretched over its whole area.
class LogoImage : public QWidget {
public:
    // The renderer is both a member and a child of the widget. As a member it is destroyed before
    // the QWidget base and leaves the child list by itself, so it is not deleted twice.
    explicit LogoImage(QWidget *parent)
        : QWidget(parent), m_renderer(QStringLiteral(":/logo/talvero-logo.svg"), this) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        m_renderer.render(&painter, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

// Creates one unwrapped line of text, owned by parent; y counts from the top of parent. With x at
// 10 and a width of 460, a parent 480 wide keeps a margin of 10 on both sides, and longer text is
// cut off.
QLabel *TextLine(QWidget *parent, const QString &text, int y, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setGeometry(10, y, 460, QFontMetrics(font).height() + 2);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Talvero 97"));
    QFont systemFont = font();
    // A pixel size, unlike a point size, does not grow with the screen's DPI, so the text keeps
    // fitting the fixed geometry below.
    systemFont.setPixelSize(13);
    setFont(systemFont);
    // The about box keeps its design size on every screen.
    setFixedSize(480, 280);

    Image1 = new LogoImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Logo and text strip fill the dialog exactly: 196 + 84 = 280.
    Image1->setGeometry(0, 0, 480, 196);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // The button lies on the logo, from y 160 to 191 of its 196. It is created after Image1 and so
    // stacked above it; in the reverse order the logo would cover it.
    OKButton->setGeometry(345, 160, 131, 31);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 196, 480, 84);

    // The y values count from the top of Panel1. The last line starts at 64, which leaves it 20 of
    // the strip's 84.
    Label1 = TextLine(Panel1, QStringLiteral("Talvero 97 – Ihr Scheckbuch am Schreibtisch"), 4,
                      ArialFont(15, true, true), QColor(0xFF, 0, 0));
    Label2 = TextLine(Panel1, QStringLiteral("Schecks erfassen, buchen, auswerten und drucken."), 26,
                      ArialFont(13, false, false), Qt::black);
    Label3 = TextLine(Panel1, QStringLiteral("Jedes Scheckbuch ist ein eigenes Verzeichnis auf Ihrem Rechner."), 44,
                      ArialFont(13, false, false), Qt::black);
    Label4 = TextLine(Panel1, QStringLiteral("Druck und Vorschau mit der Berichtsbibliothek von Talvero"), 64,
                      ArialFont(11, false, true), Qt::black);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Runs at each show, so a box that was moved is centred again the next time.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
