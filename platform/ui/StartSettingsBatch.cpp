/*
 * Opens a UserDefaults batch on construction and ends it after the first paint or on destruction,
 * whichever comes first.
 */
#include "StartSettingsBatch.h"

#include "FirstPaint.h"

StartSettingsBatch::StartSettingsBatch(UserDefaults& defaults)
    : m_batch(std::make_unique<UserDefaults::Batch>(defaults))
{
    runAfterFirstPaint(nullptr, this, [this] { release(); });
}

StartSettingsBatch::~StartSettingsBatch()
{
    release();
}

void StartSettingsBatch::release()
{
    m_batch.reset();
}
