#include "LazyStandardIconStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QWidget>
#include <QtGui/private/qicon_p.h>

#include <optional>

namespace {

// Stands for the icon the base style gives: asks for it the first time the icon is drawn,
// measured or changed, and from then on hands every call to that icon's own engine, so that the
// pixels, sizes and scales are the ones the icon would have given itself.
class LazyStandardIconEngine final : public QIconEngine
{
public:
    LazyStandardIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(widget)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = engine())
            real->paint(painter, rect, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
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
        // Known without reading the icon: the style has a picture for every deferred icon.
        if (!m_icon)
            return false;
        QIconEngine* real = engine();
        return !real || real->isNull();
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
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
        auto* copy = new LazyStandardIconEngine(m_style, m_which, m_widget);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    // The base style's icon, made on first use; nullptr while that icon is empty.
    QIconEngine* engine() const
    {
        if (!m_icon) {
            const QStyle* style = m_style ? m_style.data() : QApplication::style();
            m_icon = style->standardIcon(m_which, nullptr, m_widget);
        }
        const QIcon::DataPtr data = m_icon->data_ptr();
        return data ? data->engine : nullptr;
    }
    // The same, no longer shared with a copy this engine was cloned from or into.
    QIconEngine* ownEngine()
    {
        engine();
        m_icon->detach();
        return engine();
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    mutable std::optional<QIcon> m_icon;
};

} // namespace

bool LazyStandardIconStyle::isDeferred(StandardPixmap icon)
{
    switch (icon) {
    case SP_ArrowBack:
    case SP_ArrowForward:
    case SP_ArrowUp:
    case SP_ArrowDown:
    case SP_ArrowLeft:
    case SP_ArrowRight:
    case SP_FileDialogToParent:
    case SP_FileDialogNewFolder:
    case SP_FileDialogDetailedView:
    case SP_FileDialogListView:
    case SP_FileDialogBack:
    case SP_DialogOkButton:
    case SP_DialogCancelButton:
    case SP_DialogOpenButton:
    case SP_DialogSaveButton:
    case SP_DialogCloseButton:
    case SP_DialogApplyButton:
    case SP_DialogResetButton:
    case SP_DialogDiscardButton:
    case SP_DialogYesButton:
    case SP_DialogNoButton:
    case SP_DialogHelpButton:
    case SP_DirIcon:
    case SP_DirOpenIcon:
    case SP_DirClosedIcon:
    case SP_DirHomeIcon:
    case SP_DirLinkIcon:
    case SP_FileIcon:
    case SP_FileLinkIcon:
    case SP_ComputerIcon:
    case SP_DesktopIcon:
    case SP_TrashIcon:
    case SP_DriveFDIcon:
    case SP_DriveHDIcon:
    case SP_DriveCDIcon:
    case SP_DriveDVDIcon:
    case SP_DriveNetIcon:
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion: return true;
    default: return false;
    }
}

QIcon LazyStandardIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An icon asked for with an option depends on it; the option is not kept.
    if (option || !isDeferred(icon))
        return QProxyStyle::standardIcon(icon, option, widget);
    return QIcon(new LazyStandardIconEngine(baseStyle(), icon, widget));
}
