#include "InterfaceFile.h"

#include "IconRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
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
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <memory>

namespace carbon::InterfaceFile {

namespace {

struct Value
{
    enum Kind { None, String, Bool, Number, Double, Rect, Size, Flags, Pixmap, Font };
    Kind kind = None;
    QVariant value;
};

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
    return new QWidget(parent);
}

class Reader
{
public:
    Reader(QIODevice* device, const QDir& base) : m_xml(device), m_base(base) {}

    QWidget* read(const QString& windowName, FourCC creator, Status* status, QString* error);

private:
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
};

QString Reader::readText()
{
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
        value = {Value::Number, readText().trimmed().toInt()};
    } else if (tag == u"double") {
        value = {Value::Double, readText().trimmed().toDouble()};
    } else if (tag == u"set" || tag == u"enum") {
        value = {Value::Flags, readText().trimmed()};
    } else if (tag == u"pixmap" || tag == u"iconset") {
        // An icon set's file is its text, or the text of its first state element.
        value = {Value::Pixmap, readText().trimmed()};
    } else if (tag == u"rect" || tag == u"size" || tag == u"font") {
        const bool isFont = tag == u"font";
        const bool isRect = tag == u"rect";
        QVariantMap parts;
        while (m_xml.readNextStartElement())
            parts.insert(m_xml.name().toString(), readText().trimmed());
        if (isFont) {
            QFont font;
            if (parts.contains(QStringLiteral("family")))
                font.setFamily(parts.value(QStringLiteral("family")).toString());
            if (parts.contains(QStringLiteral("pointsize")))
                font.setPointSize(parts.value(QStringLiteral("pointsize")).toInt());
            font.setBold(parts.value(QStringLiteral("bold")).toString() == QLatin1String("true"));
            font.setItalic(parts.value(QStringLiteral("italic")).toString() == QLatin1String("true"));
            value = {Value::Font, QVariant::fromValue(font)};
        } else {
            const int w = parts.value(QStringLiteral("width")).toInt();
            const int h = parts.value(QStringLiteral("height")).toInt();
            if (isRect)
                value = {Value::Rect, QRect(parts.value(QStringLiteral("x")).toInt(), parts.value(QStringLiteral("y")).toInt(), w, h)};
            else
                value = {Value::Size, QSize(w, h)};
        }
    } else {
        m_xml.skipCurrentElement();
    }
    return value;
}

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

void Reader::apply(QWidget* widget, const QString& name, const Value& value)
{
    auto* label = qobject_cast<QLabel*>(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    auto* line = qobject_cast<QLineEdit*>(widget);
    const QString text = value.value.toString();
    if (name == QLatin1String("geometry") && value.kind == Value::Rect) {
        const QRect rect = value.value.toRect();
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
        label->setPixmap(QPixmap(m_base.filePath(text)));
    } else if (name == QLatin1String("icon") && button && value.kind == Value::Pixmap) {
        button->setIcon(QIcon(m_base.filePath(text)));
    } else if (name == QLatin1String("iconSize") && button && value.kind == Value::Size) {
        button->setIconSize(value.value.toSize());
    } else if (name == QLatin1String("checkable") && button) {
        button->setCheckable(value.value.toBool());
    } else if (name == QLatin1String("checked") && button) {
        button->setChecked(value.value.toBool());
    } else if (name == QLatin1String("flat") && qobject_cast<QPushButton*>(widget)) {
        static_cast<QPushButton*>(widget)->setFlat(value.value.toBool());
    } else if (name == QLatin1String("autoRaise") && qobject_cast<QToolButton*>(widget)) {
        static_cast<QToolButton*>(widget)->setAutoRaise(value.value.toBool());
    } else if (name == QLatin1String("title") && qobject_cast<QGroupBox*>(widget)) {
        static_cast<QGroupBox*>(widget)->setTitle(text);
    } else if (name == QLatin1String("orientation") && qobject_cast<QSlider*>(widget)) {
        static_cast<QSlider*>(widget)->setOrientation(text.endsWith(QLatin1String("Vertical")) ? Qt::Vertical : Qt::Horizontal);
    } else if (value.kind != Value::None) {
        widget->setProperty(name.toUtf8().constData(), value.value);
    }
}

void Reader::applyLayoutProperty(QLayout* layout, const QString& name, const Value& value)
{
    const int number = value.value.toInt();
    if (name == QLatin1String("spacing"))
        layout->setSpacing(number);
    else if (name == QLatin1String("leftMargin") || name == QLatin1String("topMargin")
             || name == QLatin1String("rightMargin") || name == QLatin1String("bottomMargin")) {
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

QLayout* Reader::readLayout(QWidget* owner)
{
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
            const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
            applyLayoutProperty(layout, name, readProperty());
        } else if (m_xml.name() == u"item") {
            readLayoutItem(layout, owner);
        } else {
            m_xml.skipCurrentElement();
        }
    }
    return layout;
}

void Reader::readLayoutItem(QLayout* layout, QWidget* owner)
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    const int row = attributes.value(QLatin1String("row")).toInt();
    const int column = attributes.value(QLatin1String("column")).toInt();
    const int rowSpan = std::max(1, attributes.value(QLatin1String("rowspan")).toInt());
    const int columnSpan = std::max(1, attributes.value(QLatin1String("colspan")).toInt());
    auto* grid = qobject_cast<QGridLayout*>(layout);
    auto* box = qobject_cast<QBoxLayout*>(layout);
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"widget") {
            QWidget* widget = readWidget(owner);
            if (grid)
                grid->addWidget(widget, row, column, rowSpan, columnSpan);
            else
                layout->addWidget(widget);
        } else if (m_xml.name() == u"layout") {
            QLayout* inner = readLayout(owner);
            if (grid)
                grid->addLayout(inner, row, column, rowSpan, columnSpan);
            else if (box)
                box->addLayout(inner);
            else
                delete inner;
        } else if (m_xml.name() == u"spacer") {
            m_xml.skipCurrentElement();
            if (box)
                box->addStretch();
        } else {
            m_xml.skipCurrentElement();
        }
    }
}

QWidget* Reader::readWidget(QWidget* parent)
{
    const QString cls = m_xml.attributes().value(QLatin1String("class")).toString();
    QWidget* widget = makeWidget(cls, parent);
    widget->setObjectName(m_xml.attributes().value(QLatin1String("name")).toString());
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"property") {
            const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
            apply(widget, name, readProperty());
        } else if (m_xml.name() == u"widget") {
            readWidget(widget);
        } else if (m_xml.name() == u"layout") {
            QLayout* layout = readLayout(widget);
            if (widget->layout())
                delete layout;
            else
                widget->setLayout(layout);
        } else {
            m_xml.skipCurrentElement();
        }
    }
    return widget;
}

void showRegisteredIcons(QWidget* window, FourCC defaultCreator)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QVariant creator = widget->property("iconCreator");
        const QVariant type = widget->property("iconType");
        if (!type.isValid())
            continue;
        const FourCC creatorCode = creator.isValid() ? fourCCFromText(creator.toString()) : defaultCreator;
        const IconRef icon = IconRegistry::find(creatorCode, fourCCFromText(type.toString()));
        if (!icon)
            continue;
        const int side = std::max(16, std::min(widget->width(), widget->height()));
        const QPixmap pixmap = QPixmap::fromImage(icon->imageFor(side));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setPixmap(pixmap);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setIcon(QIcon(pixmap));
            button->setIconSize(pixmap.size());
        }
    }
}

QWidget* Reader::read(const QString& windowName, FourCC creator, Status* status, QString* error)
{
    std::unique_ptr<QWidget> window;
    QString foundName;
    if (m_xml.readNextStartElement() && m_xml.name() == u"ui") {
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

QWidget* createWindow(const QString& path, const QString& windowName, FourCC creator, Status* status, QString* error)
{
    Status localStatus = kNoErr;
    QString localError;
    Status& s = status ? *status : localStatus;
    QString& e = error ? *error : localError;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s = kFileNotFoundErr;
        e = QStringLiteral("%1: %2").arg(path, file.errorString());
        return nullptr;
    }
    Reader reader(&file, QFileInfo(path).absoluteDir());
    QWidget* window = reader.read(windowName, creator, &s, &e);
    if (!window && !e.startsWith(path))
        e = path + QStringLiteral(": ") + e;
    return window;
}

QString controlName(FourCC signature, int32_t id)
{
    return fourCCText(signature) + QLatin1Char('_') + QString::number(id);
}

QWidget* findControl(const QWidget* window, FourCC signature, int32_t id)
{
    if (!window)
        return nullptr;
    return window->findChild<QWidget*>(controlName(signature, id));
}

} // namespace carbon::InterfaceFile
