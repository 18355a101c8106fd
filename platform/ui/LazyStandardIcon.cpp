#include "LazyStandardIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QWidget>
#include <QtGui/private/qicon_p.h>

#include <optional>

namespace {

// The real icon's engine is called directly: going through QIcon's public calls would apply the
// device pixel ratio a second time to sizes Qt has already scaled.
class LazyStandardIconEngine final : public QIconEngine
{
public:
    LazyStandardIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget,
                           LazyStandardIcon::Emptiness emptiness, std::function<QIcon()> sizes,
                           std::function<std::optional<QIcon>(const QWidget*)> madeAhead)
        : m_style(style), m_which(which), m_widget(widget), m_emptiness(emptiness), m_sizes(std::move(sizes)),
          m_madeAhead(std::move(madeAhead))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = engine())
            real->paint(painter, rect, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* standIn = sizesStandIn())
            return standIn->actualSize(size, mode, state);
        QIconEngine* real = engine();
        return real ? real->actualSize(size, mode, state) : QSize();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* real = engine();
        return real ? real->pixmap(size, mode, state) : QPixmap();
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QIconEngine* real = engine();
        return real ? real->scaledPixmap(size, mode, state, scale) : QPixmap();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* standIn = sizesStandIn())
            return standIn->availableSizes(mode, state);
        QIconEngine* real = engine();
        return real ? real->availableSizes(mode, state) : QList<QSize>();
    }
    QString iconName() override
    {
        QIconEngine* real = engine();
        return real ? real->iconName() : QString();
    }
    bool isNull() override
    {
        // Holds only until the icon is read; after that the real engine answers.
        if (!m_icon && m_emptiness == LazyStandardIcon::Emptiness::NeverEmpty)
            return false;
        QIconEngine* real = engine();
        return !real || real->isNull();
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        // An empty icon has no engine to forward to. QIcon's own call then makes one inside
        // m_icon, and engine() finds it from then on.
        if (QIconEngine* real = ownEngine())
            real->addPixmap(pixmap, mode, state);
        else
            m_icon->addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = ownEngine())
            real->addFile(fileName, size, mode, state);
        else
            m_icon->addFile(fileName, size, mode, state);
    }
    QString key() const override
    {
        // Const, yet it may read the icon, which is why m_icon and m_standIn are mutable.
        QIconEngine* real = engine();
        return real ? real->key() : QStringLiteral("LazyStandardIconEngine");
    }
    bool write(QDataStream& out) const override
    {
        QIconEngine* real = engine();
        return real && real->write(out);
    }
    void virtual_hook(int id, void* data) override
    {
        if (QIconEngine* real = engine())
            real->virtual_hook(id, data);
        else
            QIconEngine::virtual_hook(id, data);
    }
    QIconEngine* clone() const override
    {
        // The copy shares what has been read so far, so an icon already read is not asked for
        // again. A copy of an unread engine does its own reading later.
        auto* copy = new LazyStandardIconEngine(m_style, m_which, m_widget, m_emptiness, m_sizes, m_madeAhead);
        copy->m_icon = m_icon;
        copy->m_standIn = m_standIn;
        return copy;
    }

private:
    // The style's icon, made on first use; nullptr while that icon is empty.
    QIconEngine* engine() const
    {
        // Tests whether the icon was read, not whether it is empty: an empty icon is also kept, so
        // the style is not asked again.
        if (!m_icon) {
            // Keeps the promise that `sizes` runs before the read, even when the first call is a
            // paint and not a measurement.
            if (m_sizes && !m_standIn)
                m_standIn = m_sizes();
            if (m_madeAhead)
                m_icon = m_madeAhead(m_widget);
            if (!m_icon) {
                // The style may have been destroyed since the icon was made, or never given; the
                // application's style then takes its place.
                const QStyle* style = m_style ? m_style.data() : QApplication::style();
                m_icon = style->standardIcon(m_which, nullptr, m_widget);
            }
        }
        // A null QIcon has no private data, hence no engine, and callers must handle nullptr.
        const QIcon::DataPtr data = m_icon->data_ptr();
        return data ? data->engine : nullptr;
    }
    // The icon of the same sizes, while the style's icon is not read and one can be had.
    QIconEngine* sizesStandIn()
    {
        if (m_icon || !m_sizes)
            return nullptr;
        if (!m_standIn)
            m_standIn = m_sizes();
        const QIcon::DataPtr data = m_standIn->data_ptr();
        return data ? data->engine : nullptr;
    }
    // The same, no longer shared with a copy this engine was cloned from or into.
    QIconEngine* ownEngine()
    {
        // Makes sure m_icon holds a value before it is detached.
        engine();
        m_icon->detach();
        // Asked again because detaching can replace the engine, so a pointer taken earlier may
        // belong to the shared copy.
        return engine();
    }

    // Guarded pointers, since the icon can outlive both the style and the widget; each reads as
    // null once its object is gone.
    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    LazyStandardIcon::Emptiness m_emptiness;
    std::function<QIcon()> m_sizes;
    std::function<std::optional<QIcon>(const QWidget*)> m_madeAhead;
    mutable std::optional<QIcon> m_icon;
    mutable std::optional<QIcon> m_standIn;
};

} // namespace

QIcon LazyStandardIcon::make(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget,
                             Emptiness emptiness, std::function<QIcon()> sizes,
                             std::function<std::optional<QIcon>(const QWidget* widget)> madeAhead)
{
    // QIcon takes ownership of the engine. Nothing is asked of the style here.
    return QIcon(new LazyStandardIconEngine(style, which, widget, emptiness, std::move(sizes), std::move(madeAhead)));
}
