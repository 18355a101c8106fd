#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <memory>
#include <optional>

// Asks the user for a colour. The real chooser waits for a person; tests install a fake.
class ColorChooser {
public:
    virtual ~ColorChooser() = default;
    // The chosen colour; nothing when the user cancels.
    virtual std::optional<QColor> choose(QWidget* parent, const QColor& initial) = 0;
};

// The desktop's colour dialog, with an opacity channel.
class DialogColorChooser final : public ColorChooser {
public:
    std::optional<QColor> choose(QWidget* parent, const QColor& initial) override;
};

// A button that shows a colour and lets the user choose another one.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);
    ~ColorWell() override;

    QColor color() const { return m_color; }
    // Shows the colour; emits nothing. A plain colour replaces a pattern.
    void setColor(const QColor& color);
    // Shows a tiled picture over the colour (a pattern colour); a null image shows the colour.
    QImage pattern() const { return m_pattern; }
    void setPattern(const QImage& pattern);

    // The chooser a click opens; the caller keeps ownership, nullptr brings the real one back.
    void setChooser(ColorChooser* chooser);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // What a click does: asks for a colour and, unless cancelled, shows it and emits changed().
    void chooseColor();

signals:
    void changed(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::white;
    QImage m_pattern;
    std::unique_ptr<DialogColorChooser> m_dialogChooser;
    ColorChooser* m_chooser;
};
