#include "StartSettingsBatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

StartSettingsBatch::StartSettingsBatch(UserDefaults& defaults)
    : m_batch(std::make_unique<UserDefaults::Batch>(defaults))
{
    QCoreApplication::instance()->installEventFilter(this);
}

StartSettingsBatch::~StartSettingsBatch()
{
    release();
}

bool StartSettingsBatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->window()->isVisible())
        return false;
    QCoreApplication::instance()->removeEventFilter(this);
    // Queued, so the frame being painted reaches the screen first.
    QTimer::singleShot(0, this, &StartSettingsBatch::release);
    return false;
}

void StartSettingsBatch::release()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    m_batch.reset();
}
