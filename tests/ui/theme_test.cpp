// SPDX-License-Identifier: EUPL-1.2
// The window under light and dark themes and at twice the pixel density: every text must stay
// readable (a WCAG AA contrast of at least 4.5:1 against what is behind it, measured on the
// rendered pixels) and unclipped.
//
// Three CTest entries run this program: the palettes under Fusion offscreen (Palettes.*), the
// desktop's dark theme through Qt's GTK 3 platform theme under Xvfb (DesktopTheme.*, with
// GTK_THEME=Adwaita:dark) and the geometry at scale 2 (Scale.*, with QT_SCALE_FACTOR=2).
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "statusline.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One text of the window: how to show it and how to take it away again.
struct TextCase {
    std::string name;
    QWidget *widget;
    std::function<void()> show;
    std::function<void()> hide;
};

// The texts of every control that shows one, as a user sees them after a computation.
std::vector<TextCase> TextsOf(TForm1 &form) {
    std::vector<TextCase> cases;
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (label->parentWidget() == &form || label->parentWidget() == form.Panel1) {
            const QString text = label->text();
            cases.push_back({label->objectName().toStdString(), label,
                             [label, text] { label->setText(text); },
                             [label] { label->setText(QString()); }});
        }
    }
    const std::pair<ui::Edit *, QString> fields[] = {
        {form.LEdit1, "MARIO"},  {form.LEdit2, "ROSSI"}, {form.LEdit3, "RSSMRA80A01H501U"},
        {form.Edit1, "1000,00"}, {form.Edit6, "5"},      {form.Edit2, "7"},
        {form.Edit3, "103,29"},  {form.Edit4, "100"},    {form.Edit5, "12"}};
    for (const auto &[field, text] : fields) {
        cases.push_back({field->objectName().toStdString(), field,
                         [field, text] { field->setText(text); }, [field] { field->clear(); }});
    }
    for (ui::Button *button : form.findChildren<ui::Button *>()) {
        const QString text = button->text();
        cases.push_back({button->objectName().toStdString(), button,
                         [button, text] { button->setText(text); },
                         [button] { button->setText(QString()); }});
    }
    cases.push_back({"Memo1", form.Memo1,
                     [&form] {
                         form.Memo1->ClearLines();
                         form.Memo1->AddLine("Importo da versare in unica soluzione");
                         form.Memo1->AddLine("Euro 631,71");
                     },
                     [&form] { form.Memo1->ClearLines(); }});
    cases.push_back({"StatusBar1", form.StatusBar1,
                     [&form] { form.StatusBar1->SetPanelText(0, form.Edit1->statusTip()); },
                     [&form] { form.StatusBar1->SetPanelText(0, QString()); }});
    cases.push_back({"StatusBar2", form.StatusBar2,
                     [&form] { form.StatusBar2->SetSimpleText(" Sono le  09:05:03"); },
                     [&form] { form.StatusBar2->SetSimpleText(QString()); }});
    return cases;
}

// The contrast of a text: the widget is drawn with the text and without it, and every pixel that
// the text changes is compared with the same pixel without the text. The best of them is the
// text's own colour over its background (the others are edges of anti-aliased strokes). Zero
// when the text changes no pixel at all.
double TextContrast(const TextCase &c) {
    c.show();
    const QImage with = c.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    c.hide();
    const QImage without = c.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    c.show();
    double best = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a != b) {
                best = std::max(best, Contrast(a, b));
            }
        }
    }
    return best;
}

// How many pixels of a text lie beyond the right edge of its control: the control is drawn 40
// pixels wider, with the text and without it, and the pixels that differ beyond the old edge
// are counted.
int InkBeyondRightEdge(const TextCase &c) {
    const QSize size = c.widget->size();
    c.widget->resize(size.width() + 40, size.height());
    c.show();
    const QImage with = c.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    c.hide();
    const QImage without = c.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    c.show();
    c.widget->resize(size);
    const int edge = int(std::lround(size.width() * with.devicePixelRatio()));
    int count = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = edge; x < with.width(); ++x) {
            count += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

class ThemeTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->Timer1->stop();         // the clock must not change StatusBar2 between two pictures
        form->Eseguibtn->setFocus();  // no blinking caret in a field
    }

    void ExpectEveryTextReadable() {
        for (const TextCase &c : TextsOf(*form)) {
            const double contrast = TextContrast(c);
            EXPECT_GE(contrast, 4.5) << c.name << ": contrast " << contrast << ":1";
        }
    }
};

QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), light(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, light);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, light);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return p;
}

struct PaletteCase {
    const char *name;
    QPalette (*palette)();
};

void PrintTo(const PaletteCase &c, std::ostream *out) {
    *out << c.name;
}

QPalette FusionLight() {
    return QApplication::style()->standardPalette();  // the style is Fusion by then
}

class Palettes : public ThemeTest, public ::testing::WithParamInterface<PaletteCase> {
protected:
    void SetUp() override {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(GetParam().palette());
        ThemeTest::SetUp();
    }
};

TEST_P(Palettes, EveryTextReadable) {
    ExpectEveryTextReadable();
}

INSTANTIATE_TEST_SUITE_P(Fusion, Palettes,
                         ::testing::Values(PaletteCase{"light", FusionLight},
                                           PaletteCase{"dark", DarkPalette}),
                         [](const auto &info) { return std::string(info.param.name); });

// Under the desktop's own dark theme, as Qt's GTK 3 platform theme gives it.
using DesktopTheme = ThemeTest;

TEST_F(DesktopTheme, DarkEveryTextReadable) {
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), "gtk3");
    ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100)
        << "the desktop's dark theme did not reach Qt (qt6-gtk-platformtheme, GTK_THEME)";
    ExpectEveryTextReadable();
}

// Scale: at the density that QT_SCALE_FACTOR gives (1 without it), every text fits its control.
class Scale : public WindowTest {};

TEST_F(Scale, NoTextClipped) {
    const double expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
    ASSERT_EQ(form->devicePixelRatioF(), expected);
    // The window itself keeps its size in device-independent pixels.
    EXPECT_EQ(form->size(), QSize(635, 422));

    // Labels and status lines: their text starts at the left, so drawn again wider it stays in
    // place, and nothing of it may show beyond the old right edge.
    for (const TextCase &c : TextsOf(*form)) {
        if (qobject_cast<QLabel *>(c.widget) || qobject_cast<ui::StatusBar *>(c.widget)) {
            EXPECT_EQ(InkBeyondRightEdge(c), 0) << c.name;
        }
    }
    for (ui::Button *button : form->findChildren<ui::Button *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        EXPECT_LE(needed.width(), room.width()) << button->objectName().toStdString();
        EXPECT_LE(needed.height(), room.height()) << button->objectName().toStdString();
    }
    // The longest text each field holds in use: a tax code of 16 characters, amounts to the
    // million.
    const std::pair<ui::Edit *, QString> fields[] = {{form->LEdit1, "MARIA GIOVANNA"},
                                                     {form->LEdit2, "DELLA ROVERE"},
                                                     {form->LEdit3, "RSSMRA80A01H501U"},
                                                     {form->Edit1, "1000000,00"},
                                                     {form->Edit6, "100"},
                                                     {form->Edit2, "10,5"},
                                                     {form->Edit3, "1000,00"},
                                                     {form->Edit4, "100"},
                                                     {form->Edit5, "12"}};
    for (const auto &[field, text] : fields) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect room =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const QFontMetrics metrics = field->fontMetrics();
        // QLineEdit keeps two pixels free on either side of its text.
        EXPECT_LE(metrics.horizontalAdvance(text) + 4, room.width())
            << field->objectName().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << field->objectName().toStdString();
    }
}

}  // namespace
}  // namespace tributello::testing
