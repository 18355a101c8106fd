/*
 * Builds a live widget tree from a Designer XML file and finds controls in it by signature and id.
 * createWindow() opens the file within a size bound and hands it to a Reader, which descends
 * recursively from widget to layout to item and back to widget, applying properties as it meets
 * them. Problems in the XML are raised on the stream reader itself, which stops every loop; the
 * half-built tree is then dropped in one place, Reader::read(). Once the tree is complete, widgets
 * that name a registered icon get their picture from IconRegistry.
 */
#include "InterfaceFile.h"

#include "BoundedFile.h"
#include "IconRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace carbon::InterfaceFile {

namespace {

// Bounds of what a dockling's window can need; a file past one is refused.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
constexpr qint64 kMaxPictureSize = 32 * 1024 * 1024;
// A widget placed through a layout costs three levels (layout, item, widget), so with the window
// at level 1 the limit allows 22 widgets nested this way.
constexpr int kMaxDepth = 64;
constexpr int kMaxGridCells = 256;   // rows, columns and spans
// Counted over the whole file; leaving an element does not give its count back.
constexpr int kMaxObjects = 4096;    // widgets, layouts and layout items
constexpr int kMaxCoordinate = 32767; // geometry, sizes, margins and spacing
constexpr int kMaxPointSize = 512;
// Fits an int with either sign, so boundedNumber() can narrow its 64-bit result without changing
// it.
constexpr int kMaxNumber = 1000000000;

// One property value as read from the XML. Flags and Pixmap still hold plain text here: which
// flags are meant, or what the picture is for, depends on the property's name, so apply() resolves
// them.
struct Value
{
    enum Kind { None, String, Bool, Number, Double, Rect, Size, Flags, Pixmap, Font };
    Kind kind = None;
    QVariant value;
};

// Takes the part after the last "::" of each piece, so "Qt::AlignRight|Qt::AlignVCenter" gives
// both flags, and a name without a scope works too. Unknown names add nothing, and empty text
// gives no flags.
Qt::Alignment alignmentOf(const QString& text)
{
    static const std::pair<const char*, Qt::AlignmentFlag> names[] = {
        {"AlignLeft", Qt::AlignLeft},       {"AlignRight", Qt::AlignRight},     {"AlignHCenter", Qt::AlignHCenter},
        {"AlignJustify", Qt::AlignJustify}, {"AlignTop", Qt::AlignTop},         {"AlignBottom", Qt::AlignBottom},
        {"AlignVCenter", Qt::AlignVCenter}, {"AlignCenter", Qt::AlignCenter},   {"AlignLeading", Qt::AlignLeading},
        {"AlignTrailing", Qt::AlignTrailing}, {"AlignAbsolute", Qt::AlignAbsolute}, {"AlignBaseline", Qt::AlignBaseline},
    };
    Qt::Alignment alignment;
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().section(QLatin1String("::"), -1);
        for (const auto& [known, flag] : names)
            if (name == QLatin1String(known))
                alignment |= flag;
    }
    return alignment;
}

// An unlisted class becomes a plain QWidget, so its children and properties are still read. With a
// null parent the caller owns the result.
QWidget* makeWidget(const QString& cls, QWidget* parent)
{
    if (cls == QLatin1String("QDialog"))
        return new QDialog(parent);
    if (cls == QLatin1String("QFrame"))
        return new QFrame(parent);
    if (cls == QLatin1String("QGroupBox"))
        return new QGroupBox(parent);
    if (cls == QLatin1String("QLabel"))
        return new QLabel(parent);
    if (cls == QLatin1String("QPushButton"))
        return new QPushButton(parent);
    if (cls == QLatin1String("QToolButton"))
        return new QToolButton(parent);
    if (cls == QLatin1String("QCheckBox"))
        return new QCheckBox(parent);
    if (cls == QLatin1String("QRadioButton"))
        return new QRadioButton(parent);
    if (cls == QLatin1String("QLineEdit"))
        return new QLineEdit(parent);
    if (cls == QLatin1String("QSlider"))
        return new QSlider(parent);
    if (cls == QLatin1String("QProgressBar"))
        return new QProgressBar(parent);
    if (cls == QLatin1String("QListWidget"))
        return new QListWidget(parent);
    return new QWidget(parent);
}

// Each read method is called with the stream on its element's start tag and must consume
// everything up to the matching end tag, or the caller's loop would take the remaining children
// for its own. A raised error makes readNextStartElement() return false, so the loops at every
// level unwind by themselves. Widgets built by then are still returned, and read() decides at the
// end whether to keep the tree.
class Reader
{
public:
    // The stream keeps the device pointer without owning it, so the device must outlive the
    // Reader.
    Reader(QIODevice* device, const QDir& base) : m_xml(device), m_base(base) {}

    QWidget* read(const QString& windowName, FourCC creator, Status* status, QString* error);

private:
    // False (with the reader's error raised) once the file goes past a bound.
    bool enter();
    // Balances a successful enter() only. After a refused one the depth no longer matters, because
    // the raised error ends the reading.
    void leave() { --m_depth; }
    bool checkRange(int value, int low, int high, const char* what);
    int boundedNumber(const QString& text, int low, int high, const char* what);
    bool plainImageName(const QString& name);
    QPixmap readPicture(const QString& name) const;

    QWidget* readWidget(QWidget* parent);
    QLayout* readLayout(QWidget* owner);
    void readLayoutItem(QLayout* layout, QWidget* owner);
    Value readProperty();
    Value readValue();
    QString readText();
    void apply(QWidget* widget, const QString& name, const Value& value);
    void applyLayoutProperty(QLayout* layout, const QString& name, const Value& value);

    QXmlStreamReader m_xml;
    QDir m_base;
    int m_depth = 0;
    int m_objects = 0;
};

// Called at the start of each widget, layout and item, before anything is allocated for it. This
// bounds both the recursion on the stack and the number of objects a file can create.
bool Reader::enter()
{
    if (m_xml.hasError())
        return false;
    if (++m_depth > kMaxDepth) {
        m_xml.raiseError(QStringLiteral("nested more than %1 deep").arg(kMaxDepth));
        return false;
    }
    if (++m_objects > kMaxObjects) {
        m_xml.raiseError(QStringLiteral("more than %1 widgets, layouts and items").arg(kMaxObjects));
        return false;
    }
    return true;
}

bool Reader::checkRange(int value, int low, int high, const char* what)
{
    if (value >= low && value <= high)
        return true;
    // An earlier error is kept, since the first one tells where the trouble began.
    if (!m_xml.hasError())
        m_xml.raiseError(QStringLiteral("%1 %2 is outside %3 to %4").arg(QLatin1String(what)).arg(value).arg(low).arg(high));
    return false;
}

// Text that is no number, or a number past the bound, is refused.
int Reader::boundedNumber(const QString& text, int low, int high, const char* what)
{
    bool ok = false;
    // Parsed as 64 bits and compared before narrowing: 3000000000 is refused rather than wrapping
    // to a negative int, and text too long even for 64 bits clears ok.
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number < low || number > high) {
        if (!m_xml.hasError())
            m_xml.raiseError(QStringLiteral("%1 \"%2\" is not a number from %3 to %4")
                                 .arg(QLatin1String(what), text.left(40)).arg(low).arg(high));
        // The fallback lies within the range, so callers can carry on without a check until the
        // raised error stops them: 0 for a coordinate from -32767 to 32767, but 1 for a point size
        // from 1 to 512.
        return low < 0 && high > 0 ? 0 : low;
    }
    return int(number);
}

// Images are plain file names beside the interface file, in the bundle's resources.
bool Reader::plainImageName(const QString& name)
{
    // An image property may name no file at all, which is no error.
    if (name.isEmpty())
        return true;
    // The name is later joined to the interface file's directory, where a separator or a dot name
    // could lead elsewhere, and a leading colon denotes Qt's built-in resources.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || name == QLatin1String(".") || name.startsWith(QLatin1Char(':')) || name.contains(QChar(0))) {
        m_xml.raiseError(QStringLiteral("image \"%1\" is not a plain file name").arg(name.left(80)));
        return false;
    }
    return true;
}

QPixmap Reader::readPicture(const QString& name) const
{
    // Beside the interface file, in a bundle that may be the user's: a pipe or a giant there
    // leaves the control without its picture instead of stopping the program.
    const QString path = m_base.filePath(name);
    QString why;
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxPictureSize, &why, &failure);
    if (!bytes) {
        // A missing picture is passed over silently; other failures are logged. Either way the
        // null pixmap lets the window be built.
        if (failure != BoundedFile::Failure::Missing)
            qWarning().noquote() << why;
        return QPixmap();
    }
    QPixmap picture;
    picture.loadFromData(*bytes);
    return picture;
}

QString Reader::readText()
{
    // The default mode would raise an error at a nested element; this one takes in its text. The
    // stream ends on the element's end tag, as the loops of the callers need.
    return m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

Value Reader::readValue()
{
    const QStringView tag = m_xml.name();
    Value value;
    if (tag == u"string" || tag == u"cstring") {
        value = {Value::String, readText()};
    } else if (tag == u"bool") {
        value = {Value::Bool, readText().trimmed() == QLatin1String("true")};
    } else if (tag == u"number") {
        value = {Value::Number, boundedNumber(readText(), -kMaxNumber, kMaxNumber, "number")};
    } else if (tag == u"double") {
        value = {Value::Double, readText().trimmed().toDouble()};
    } else if (tag == u"set" || tag == u"enum") {
        value = {Value::Flags, readText().trimmed()};
    } else if (tag == u"pixmap" || tag == u"iconset") {
        // An icon set's file is its text, or the text of its first state element.
        value = {Value::Pixmap, readText().trimmed()};
        plainImageName(value.value.toString());
    } else if (tag == u"rect" || tag == u"size" || tag == u"font") {
        // Noted before reading on, because tag is a view of the stream's current name and is not
        // to be relied on once the stream moves.
        const bool isFont = tag == u"font";
        const bool isRect = tag == u"rect";
        QVariantMap parts;
        // The key and the text may be evaluated in either order: after readText() the stream
        // stands on the end tag of the same element, so name() gives the same key. A repeated part
        // replaces the earlier one.
        while (m_xml.readNextStartElement())
            parts.insert(m_xml.name().toString(), readText().trimmed());
        // Family and point size keep the default font's values when absent, while bold and italic
        // are set either way and become false.
        if (isFont) {
            QFont font;
            if (parts.contains(QStringLiteral("family")))
                font.setFamily(parts.value(QStringLiteral("family")).toString());
            if (parts.contains(QStringLiteral("pointsize")))
                font.setPointSize(boundedNumber(parts.value(QStringLiteral("pointsize")).toString(), 1, kMaxPointSize, "point size"));
            font.setBold(parts.value(QStringLiteral("bold")).toString() == QLatin1String("true"));
            font.setItalic(parts.value(QStringLiteral("italic")).toString() == QLatin1String("true"));
            value = {Value::Font, QVariant::fromValue(font)};
        } else {
            // An absent part counts as 0. Only x and y may be negative: an x of -40 is accepted, a
            // width of -40 is refused.
            const auto part = [&](const char* name, int low) {
                return boundedNumber(parts.value(QLatin1String(name), QStringLiteral("0")).toString(), low, kMaxCoordinate, name);
            };
            const int w = part("width", 0);
            const int h = part("height", 0);
            if (isRect)
                value = {Value::Rect, QRect(part("x", -kMaxCoordinate), part("y", -kMaxCoordinate), w, h)};
            else
                value = {Value::Size, QSize(w, h)};
        }
    } else {
        // An unknown type must still be consumed. The value stays None, so readProperty() goes on
        // to the next child.
        m_xml.skipCurrentElement();
    }
    return value;
}

// The first child with a known type wins. Later ones are skipped rather than left, so that the
// stream ends on the property's own end tag.
Value Reader::readProperty()
{
    Value value;
    while (m_xml.readNextStartElement()) {
        if (value.kind == Value::None)
            value = readValue();
        else
            m_xml.skipCurrentElement();
    }
    return value;
}

// Properties take effect in file order, one call each. Branches that need a certain kind test it
// along with the name; on a mismatch the value drops through to the generic branch at the end.
void Reader::apply(QWidget* widget, const QString& name, const Value& value)
{
    // These casts double as type tests, null when the widget is of another class. The button cast
    // covers push, tool, check and radio buttons alike.
    auto* label = qobject_cast<QLabel*>(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    auto* line = qobject_cast<QLineEdit*>(widget);
    const QString text = value.value.toString();
    if (name == QLatin1String("geometry") && value.kind == Value::Rect) {
        const QRect rect = value.value.toRect();
        // A top-level window takes only the size, so a geometry of 300 by 150 at (100, 200) leaves
        // its position alone. A child's rectangle is relative to its parent and is used whole.
        if (widget->isWindow())
            widget->resize(rect.size());
        else
            widget->setGeometry(rect);
    } else if (name == QLatin1String("minimumSize") && value.kind == Value::Size) {
        widget->setMinimumSize(value.value.toSize());
    } else if (name == QLatin1String("maximumSize") && value.kind == Value::Size) {
        widget->setMaximumSize(value.value.toSize());
    } else if (name == QLatin1String("windowTitle")) {
        widget->setWindowTitle(text);
    } else if (name == QLatin1String("toolTip")) {
        widget->setToolTip(text);
    } else if (name == QLatin1String("enabled")) {
        widget->setEnabled(value.value.toBool());
    } else if (name == QLatin1String("styleSheet")) {
        widget->setStyleSheet(text);
    } else if (name == QLatin1String("font") && value.kind == Value::Font) {
        widget->setFont(value.value.value<QFont>());
    } else if (name == QLatin1String("text") && (label || button || line)) {
        if (label)
            label->setText(text);
        else if (button)
            button->setText(text);
        else
            line->setText(text);
    } else if (name == QLatin1String("alignment") && (label || line)) {
        if (label)
            label->setAlignment(alignmentOf(text));
        else
            line->setAlignment(alignmentOf(text));
    } else if (name == QLatin1String("wordWrap") && label) {
        label->setWordWrap(value.value.toBool());
    } else if (name == QLatin1String("pixmap") && label && value.kind == Value::Pixmap) {
        label->setPixmap(readPicture(text));
    } else if (name == QLatin1String("icon") && button && value.kind == Value::Pixmap) {
        button->setIcon(readPicture(text));
    } else if (name == QLatin1String("iconSize") && button && value.kind == Value::Size) {
        button->setIconSize(value.value.toSize());
    } else if (name == QLatin1String("checkable") && button) {
        button->setCheckable(value.value.toBool());
    } else if (name == QLatin1String("checked") && button) {
        // Qt ignores this on a button that is not checkable, so for a push or tool button
        // "checkable" has to come earlier in the file. Check boxes and radio buttons are checkable
        // from the start.
        button->setChecked(value.value.toBool());
    } else if (name == QLatin1String("flat") && qobject_cast<QPushButton*>(widget)) {
        static_cast<QPushButton*>(widget)->setFlat(value.value.toBool());
    } else if (name == QLatin1String("autoRaise") && qobject_cast<QToolButton*>(widget)) {
        static_cast<QToolButton*>(widget)->setAutoRaise(value.value.toBool());
    } else if (name == QLatin1String("title") && qobject_cast<QGroupBox*>(widget)) {
        static_cast<QGroupBox*>(widget)->setTitle(text);
    } else if (name == QLatin1String("orientation") && qobject_cast<QSlider*>(widget)) {
        // Testing the end accepts the name with any scope in front, such as "Qt::Vertical"; all
        // other text means horizontal.
        static_cast<QSlider*>(widget)->setOrientation(text.endsWith(QLatin1String("Vertical")) ? Qt::Vertical : Qt::Horizontal);
    } else if (value.kind != Value::None) {
        // Sets a property the class declares, or else attaches a dynamic one. This is how
        // "iconCreator" and "iconType" reach showRegisteredIcons(), and how "commandID" gets onto
        // a control.
        widget->setProperty(name.toUtf8().constData(), value.value);
    }
}

void Reader::applyLayoutProperty(QLayout* layout, const QString& name, const Value& value)
{
    // Clamped rather than refused: -1 becomes 0 and 70000 becomes 32767. A value of another kind
    // counts as 0.
    const int number = value.kind == Value::Number ? std::clamp(value.value.toInt(), 0, kMaxCoordinate) : 0;
    if (name == QLatin1String("spacing"))
        layout->setSpacing(number);
    else if (name == QLatin1String("leftMargin") || name == QLatin1String("topMargin")
             || name == QLatin1String("rightMargin") || name == QLatin1String("bottomMargin")) {
        // Each property carries one side, but the margins are set as a whole, so the current ones
        // are fetched and a single side replaced.
        QMargins m = layout->contentsMargins();
        if (name.startsWith(QLatin1String("left")))
            m.setLeft(number);
        else if (name.startsWith(QLatin1String("top")))
            m.setTop(number);
        else if (name.startsWith(QLatin1String("right")))
            m.setRight(number);
        else
            m.setBottom(number);
        layout->setContentsMargins(m);
    }
}

// The layout comes back without a parent, and the caller must attach or delete it. Widgets inside
// it become children of owner at once, since a layout cannot be a widget's parent. An unlisted
// class becomes a vertical box; null means that enter() refused the element.
QLayout* Reader::readLayout(QWidget* owner)
{
    if (!enter())
        return nullptr;
    const QString cls = m_xml.attributes().value(QLatin1String("class")).toString();
    QLayout* layout = nullptr;
    if (cls == QLatin1String("QHBoxLayout"))
        layout = new QHBoxLayout;
    else if (cls == QLatin1String("QGridLayout"))
        layout = new QGridLayout;
    else
        layout = new QVBoxLayout;
    layout->setObjectName(m_xml.attributes().value(QLatin1String("name")).toString());
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"property") {
            // Copied before readProperty() moves the stream, because attributes() describes only
            // the current element.
            const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
            applyLayoutProperty(layout, name, readProperty());
        } else if (m_xml.name() == u"item") {
            readLayoutItem(layout, owner);
        } else {
            m_xml.skipCurrentElement();
        }
    }
    leave();
    return layout;
}

void Reader::readLayoutItem(QLayout* layout, QWidget* owner)
{
    if (!enter())
        return;
    const QXmlStreamAttributes attributes = m_xml.attributes();
    const auto cell = [&](const char* name, int fallback, int low) {
        const QStringView text = attributes.value(QLatin1String(name));
        return text.isNull() ? fallback : boundedNumber(text.toString(), low, kMaxGridCells, name);
    };
    // The position has to be read before the loop moves on to the item's children. Absent
    // attributes mean cell (0, 0) with a span of one; boxes ignore the position and use file
    // order.
    const int row = cell("row", 0, 0);
    const int column = cell("column", 0, 0);
    const int rowSpan = cell("rowspan", 1, 1);
    const int columnSpan = cell("colspan", 1, 1);
    // Each number is in range by itself, but the sum may not be: row 255 with span 1 reaches 256
    // and passes, row 256 with span 1 is refused.
    if (!checkRange(row + rowSpan, 1, kMaxGridCells, "last row") || !checkRange(column + columnSpan, 1, kMaxGridCells, "last column")) {
        leave();
        return;
    }
    auto* grid = qobject_cast<QGridLayout*>(layout);
    auto* box = qobject_cast<QBoxLayout*>(layout);
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"widget") {
            // The new widget already belongs to owner, so stopping after an error leaks nothing;
            // the window's destructor reaches it.
            QWidget* widget = readWidget(owner);
            if (!widget)
                break;
            if (grid)
                grid->addWidget(widget, row, column, rowSpan, columnSpan);
            else
                layout->addWidget(widget);
        } else if (m_xml.name() == u"layout") {
            QLayout* inner = readLayout(owner);
            if (!inner)
                break;
            if (grid)
                grid->addLayout(inner, row, column, rowSpan, columnSpan);
            else if (box)
                box->addLayout(inner);
            else
                delete inner;
        } else if (m_xml.name() == u"spacer") {
            // The spacer's own size and orientation are dropped. In a box it becomes a stretch
            // that takes up spare room; in a grid it adds nothing.
            m_xml.skipCurrentElement();
            if (box)
                box->addStretch();
        } else {
            m_xml.skipCurrentElement();
        }
    }
    leave();
}

// Reads one widget with everything below it. Children get this widget as their Qt parent when
// created, so deleting the window frees the whole tree, finished or not. Null comes back only when
// enter() refuses the element.
QWidget* Reader::readWidget(QWidget* parent)
{
    if (!enter())
        return nullptr;
    const QString cls = m_xml.attributes().value(QLatin1String("class")).toString();
    QWidget* widget = makeWidget(cls, parent);
    widget->setObjectName(m_xml.attributes().value(QLatin1String("name")).toString());
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"property") {
            const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
            apply(widget, name, readProperty());
        } else if (m_xml.name() == u"widget") {
            // The result can be ignored because the child is owned by this widget already. Outside
            // a layout, its "geometry" property places it.
            readWidget(widget);
        } else if (m_xml.name() == u"layout") {
            QLayout* layout = readLayout(widget);
            if (!layout)
                break;
            // A widget can hold one layout, and setLayout() would not take over a second. Deleting
            // the extra one keeps its widgets, which remain children of this widget.
            if (widget->layout())
                delete layout;
            else
                widget->setLayout(layout);
        } else {
            m_xml.skipCurrentElement();
        }
    }
    leave();
    return widget;
}

// Runs after the whole tree is read, so it does not matter in which order a widget's icon
// properties and geometry appear in the file.
void showRegisteredIcons(QWidget* window, FourCC defaultCreator)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the window is added to be looked at as well.
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QVariant creator = widget->property("iconCreator");
        const QVariant type = widget->property("iconType");
        if (!type.isValid())
            continue;
        // The type is required, but the creator may be left out, which then means the one passed
        // to createWindow().
        const FourCC creatorCode = creator.isValid() ? fourCCFromText(creator.toString()) : defaultCreator;
        const IconRef icon = IconRegistry::find(creatorCode, fourCCFromText(type.toString()));
        if (!icon)
            continue;
        // The shorter side, but at least 16: a 48 by 20 widget gets a 20 pixel icon, a 10 by 10
        // one gets 16.
        const int side = std::max(16, std::min(widget->width(), widget->height()));
        const QPixmap pixmap = QPixmap::fromImage(icon->imageFor(side));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setPixmap(pixmap);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setIcon(QIcon(pixmap));
            // Without this the button would draw the icon at its previous icon size. It also
            // overrides an "iconSize" from the file.
            button->setIconSize(pixmap.size());
        }
    }
}

// Only the first widget under the root is built; others are skipped and never compared with
// windowName. Both status and error must be non-null, which createWindow() ensures.
QWidget* Reader::read(const QString& windowName, FourCC creator, Status* status, QString* error)
{
    std::unique_ptr<QWidget> window;
    QString foundName;
    if (m_xml.readNextStartElement() && m_xml.name() == u"ui") {
        // Goes on to the root's end tag even after the window is found, so broken XML further down
        // still refuses the file.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"widget" && !window) {
                foundName = m_xml.attributes().value(QLatin1String("name")).toString();
                window.reset(readWidget(nullptr));
            } else {
                m_xml.skipCurrentElement();
            }
        }
    } else if (!m_xml.hasError()) {
        m_xml.raiseError(QStringLiteral("not a Designer interface file"));
    }
    // Tested before the name, so a malformed file gives kParamErr whatever its window is called.
    // On either early return the unique_ptr deletes what was built.
    if (m_xml.hasError()) {
        *status = kParamErr;
        *error = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
        return nullptr;
    }
    if (!window || foundName != windowName) {
        *status = kFileNotFoundErr;
        *error = QStringLiteral("no window named %1").arg(windowName);
        return nullptr;
    }
    showRegisteredIcons(window.get(), creator);
    *status = kNoErr;
    return window.release();
}

} // namespace

// The caller owns the returned window, which has no parent. Null means failure, with the reason in
// status and error where these were given.
QWidget* createWindow(const QString& path, const QString& windowName, FourCC creator, Status* status, QString* error)
{
    Status localStatus = kNoErr;
    QString localError;
    // Binding to locals when the caller passes null lets everything below write through the
    // references without testing.
    Status& s = status ? *status : localStatus;
    QString& e = error ? *error : localError;
    QFile file(path);
    BoundedFile::Failure failure = BoundedFile::Failure::None;
    if (!BoundedFile::open(file, kMaxFileSize, &e, &failure)) {
        // A file that cannot be read counts as not found here; one past the size bound gives
        // kParamErr.
        s = failure == BoundedFile::Failure::Missing || failure == BoundedFile::Failure::Unreadable ? kFileNotFoundErr : kParamErr;
        return nullptr;
    }
    // Pictures are looked up in the interface file's own directory, whatever the current directory
    // is.
    Reader reader(&file, QFileInfo(path).absoluteDir());
    QWidget* window = reader.read(windowName, creator, &s, &e);
    // The Reader does not know the path, so it is put in front here, unless the message starts
    // with it already.
    if (!window && !e.startsWith(path))
        e = path + QStringLiteral(": ") + e;
    return window;
}

// Controls are matched by object name, which readWidget() takes from the "name" attribute, so the
// file must use this form: the code cntl with id 7 gives "cntl_7".
QString controlName(FourCC signature, int32_t id)
{
    return fourCCText(signature) + QLatin1Char('_') + QString::number(id);
}

// Searches all levels below the window but not the window itself, and returns null when nothing
// matches. Names should be unique within a window for the answer to be definite.
QWidget* findControl(const QWidget* window, FourCC signature, int32_t id)
{
    if (!window)
        return nullptr;
    return window->findChild<QWidget*>(controlName(signature, id));
}

} // namespace carbon::InterfaceFile
