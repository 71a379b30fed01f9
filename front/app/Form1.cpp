// The one window: its controls as created, their wiring, the More-info link and the resize layout.
#include "front/app/Form1.h"

#include "backends/UrlOpener.h"
#include "core/decoder/DecimalSeparator.h"
#include "front/app/BackgroundRun.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/LinkLabel.h"
#include "front/app/PreviewLabel.h"

#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

using layout::Control;

namespace {

constexpr double TwipsPerInch = 1440;

// The face the window was drawn for, else the nearest sans-serif one of the same size: the
// control sizes are made for its metrics, which a wide face like DejaVu Sans does not fit.
QFont windowFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
        QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

QLabel* makeCaption(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

ExactTextEdit* makeTextBox(
    ExactTextEdit::Mode mode, const QString& text, const char* name, QWidget* parent)
{
    auto* edit = new ExactTextEdit(mode, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setText(text);
    return edit;
}

// A focused command button is pressed by Enter as well as by Space, without being a default button.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new CommandButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

Form1::Form1(Form1Services services, QWidget* parent) :
    QWidget(parent), m_services(std::move(services)),
    m_decimalSeparator(m_services.decimalSeparator ? *m_services.decimalSeparator
                                                   : decoder::userDecimalSeparator())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tessolin - By Murrowin"));
    setWindowIcon(QIcon(QStringLiteral(":/tessolin/tessolin.png")));
    setFont(windowFont(8));

    m_Command2 = makeButton(QStringLiteral("Save Output"), "Command2", this);
    m_Text4 =
        makeTextBox(ExactTextEdit::Mode::SingleLine, QStringLiteral("%CHARCODE%"), "Text4", this);
    m_Text2 = makeTextBox(ExactTextEdit::Mode::SingleLine, QString(), "Text2", this);
    m_Text1 = makeTextBox(ExactTextEdit::Mode::MultiLine, QString(), "Text1", this);

    m_Command1 = makeButton(QStringLiteral("Decode"), "Command1", this);
    m_decodeRunner = new BackgroundRun(this);
    m_decodeRunner->setProgressDelay(m_services.progressDelay);

    m_Label5 = new LinkLabel(QStringLiteral("More info"), this);
    m_Label5->setObjectName(QStringLiteral("Label5"));
    m_Label5->setTextFormat(Qt::PlainText);
    m_Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Label5->setAutoFillBackground(true);
    QFont linkFont = windowFont(8.25);
    linkFont.setUnderline(true);
    linkFont.setItalic(false);
    linkFont.setStrikeOut(false);
    m_Label5->setFont(linkFont);
    QPalette linkPalette = m_Label5->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_Label5->setPalette(linkPalette);

    m_lblOutput = new PreviewLabel(this);
    m_lblOutput->setObjectName(QStringLiteral("lblOutput"));

    m_Label4 = makeCaption(QStringLiteral("Output preview:"), "Label4", this);
    m_Label3 = makeCaption(QStringLiteral("Equation:"), "Label3", this);
    m_Label2 = makeCaption(QStringLiteral("Split character(s):"), "Label2", this);
    m_Label1 = makeCaption(QStringLiteral("Encoded text:"), "Label1", this);

    // Labels lie beneath the boxes and buttons: Label1's lowest strip is under Text1.
    for (QWidget* label : {static_cast<QWidget*>(m_Label5), static_cast<QWidget*>(m_lblOutput),
             static_cast<QWidget*>(m_Label4), static_cast<QWidget*>(m_Label3),
             static_cast<QWidget*>(m_Label2), static_cast<QWidget*>(m_Label1)})
        label->lower();

    setTabOrder(m_Text1, m_Text2);
    setTabOrder(m_Text2, m_Text4);
    setTabOrder(m_Text4, m_Command1);
    setTabOrder(m_Command1, m_Command2);

    connect(m_Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_Label5, &LinkLabel::clicked, this, &Form1::Label5_Click);
    setUpOutputMenu();
    setUpText1Menu();
    setUpText4Menu();
    setUpFindEquation();
    setUpOpenFile();

    for (int i = 0; i < layout::ControlCount; ++i) {
        m_geometry[i] = layout::initialGeometry(Control(i));
        place(Control(i));
    }

    const QSize minimum(
        toPixelsCeilX(layout::MinimumWidth - layout::FrameLeft - layout::FrameRight),
        toPixelsCeilY(layout::MinimumHeight - layout::FrameTop - layout::FrameBottom));
    setMinimumSize(minimum);
    resize(minimum);
    m_Text1->setFocus();
}

// The decode runner, a child, waits for its worker as it goes.
Form1::~Form1()
{
    cancelDecode();
    finishLoadWorker();
}

void Form1::showMessage(const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QStringLiteral("Tessolin"), text, QMessageBox::Ok, this);
    box.exec();
}

void Form1::Label5_Click()
{
    if (m_services.urlOpener)
        m_services.urlOpener->open(this, QString::fromLatin1(InfoPageAddress));
}

QWidget* Form1::widget(Control control) const
{
    switch (control) {
    case Control::Command2: return m_Command2;
    case Control::Text4: return m_Text4;
    case Control::Text2: return m_Text2;
    case Control::Text1: return m_Text1;
    case Control::Command1: return m_Command1;
    case Control::Label5: return m_Label5;
    case Control::lblOutput: return m_lblOutput;
    case Control::Label4: return m_Label4;
    case Control::Label3: return m_Label3;
    case Control::Label2: return m_Label2;
    case Control::Label1: return m_Label1;
    }
    return nullptr;
}

layout::Rect Form1::geometryTwips(Control control) const { return m_geometry[int(control)]; }

void Form1::apply(const std::vector<layout::Assignment>& assignments)
{
    for (const layout::Assignment& a : assignments) {
        layout::apply(m_geometry[int(a.control)], a.property, a.twips);
        place(a.control);
    }
}

// Edges are rounded rather than sizes, so that controls which meet in twips meet in pixels.
void Form1::place(Control control)
{
    const layout::Rect& r = m_geometry[int(control)];
    const int left = toPixelsX(r.left);
    const int top = toPixelsY(r.top);
    widget(control)->setGeometry(
        left, top, toPixelsX(r.left + r.width) - left, toPixelsY(r.top + r.height) - top);
}

int Form1::toPixelsX(double twips) const
{
    return int(std::lround(twips * logicalDpiX() / TwipsPerInch));
}

int Form1::toPixelsY(double twips) const
{
    return int(std::lround(twips * logicalDpiY() / TwipsPerInch));
}

// Sizes the window is set to are rounded up, so that reading them back never finds them short.
int Form1::toPixelsCeilX(double twips) const
{
    return int(std::ceil(twips * logicalDpiX() / TwipsPerInch - 1e-6));
}

int Form1::toPixelsCeilY(double twips) const
{
    return int(std::ceil(twips * logicalDpiY() / TwipsPerInch - 1e-6));
}

double Form1::outerWidthTwips() const
{
    return width() * TwipsPerInch / logicalDpiX() + layout::FrameLeft + layout::FrameRight;
}

double Form1::outerHeightTwips() const
{
    return height() * TwipsPerInch / logicalDpiY() + layout::FrameTop + layout::FrameBottom;
}

void Form1::setOuterWidthTwips(double twips)
{
    resize(toPixelsCeilX(twips - layout::FrameLeft - layout::FrameRight), height());
}

void Form1::setOuterHeightTwips(double twips)
{
    resize(width(), toPixelsCeilY(twips - layout::FrameTop - layout::FrameBottom));
}

layout::WindowState Form1::layoutState() const
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return layout::WindowState::Minimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return layout::WindowState::Maximized;
    return layout::WindowState::Normal;
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// A correction resizes the window, and the resize runs a further pass at once (or, where the
// platform delivers it later, then); so the half after a correction reads its size again.
void Form1::Form_Resize()
{
    layout::WindowState state = layoutState();
    // A window manager that answers a correction with the same small size again (a tiling one
    // does) holds the window there as a maximized window is held: asking again would never end.
    if (outerWidthTwips() < layout::MinimumWidth || outerHeightTwips() < layout::MinimumHeight) {
        if (m_correctedFrom.contains(size()))
            state = layout::WindowState::Maximized;
        else if (state == layout::WindowState::Normal)
            m_correctedFrom.append(size());
    }
    const layout::Pass pass = layout::layoutPass(state, outerWidthTwips(), outerHeightTwips());
    if (pass.width.correction)
        setOuterWidthTwips(*pass.width.correction);
    else
        apply(pass.width.assignments);
    const layout::Part height =
        pass.width.correction ? layout::heightPart(state, outerHeightTwips()) : pass.height;
    if (height.correction)
        setOuterHeightTwips(*height.correction);
    else
        apply(height.assignments);
}
