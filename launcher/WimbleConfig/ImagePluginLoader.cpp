/*
 * Runs Qt's lookup of supported image formats on its own thread, joined at destruction.
 */
#include "ImagePluginLoader.h"

#include <QImageReader>

ImagePluginLoader::ImagePluginLoader()
    : m_thread([] { QImageReader::supportedImageFormats(); })
{
}

ImagePluginLoader::~ImagePluginLoader()
{
    m_thread.join();
}
