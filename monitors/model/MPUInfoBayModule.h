#pragma once

#include "MPUInfo.h"

#include <QObject>
#include <QSize>

class QImage;
class QWidget;

// The protocol of a monitor module: the principal class of a module bundle. The host makes a
// fresh object through the bundle's class table and then sends, in order of use:
//   initModuleWithMPUinfo  first; the module keeps the cluster and answers its image size
//   animationTimeInterval  the host's timer period in seconds
//   isMPUinfoUpdateRequested  asked every tick; true makes the host sample before drawing
//   drawImage              draws one frame into the host's image of the answered size
//   configureSheet         the settings window (a QDialog the module ends with done(1) when the
//                          settings were accepted, done(0) when cancelled); the host shows it
//                          window-modal on its preferences window
//   moduleWillBeRemoved    last call before the host drops the module
class MPUInfoBayModule
{
public:
    virtual ~MPUInfoBayModule() = default;
    virtual QSize initModuleWithMPUinfo(const MPUInfoCluster& cluster) = 0;
    virtual double animationTimeInterval() const = 0;
    virtual bool isMPUinfoUpdateRequested() const = 0;
    virtual void drawImage(QImage& image) = 0;
    virtual bool hasConfigureSheet() const = 0;
    virtual QWidget* configureSheet() = 0;
    virtual void moduleWillBeRemoved() = 0;
};

inline constexpr char kMPUInfoBayModuleProtocol[] = "MPUInfoBayModule";
#define MPUInfoBayModule_iid "org.desksuite.monitors.MPUInfoBayModule/1"
Q_DECLARE_INTERFACE(MPUInfoBayModule, MPUInfoBayModule_iid)
