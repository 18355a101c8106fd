#pragma once

#include <QObject>
#include <QSize>
#include <QVariantMap>

class QImage;
class QWidget;

// A monitor module fed with network statistics instead of processor information: the same
// messages as MPUInfoBayModule, but initialised with the statistics dictionary (which it keeps
// and reads on every frame; see NetStatSampler for the keys) and with a period in whole seconds.
class NetStatModule
{
public:
    virtual ~NetStatModule() = default;
    virtual QSize initModuleWithNetStat(const QVariantMap& netStat) = 0;
    virtual int animationTimeInterval() const = 0;
    virtual bool isMPUinfoUpdateRequested() const = 0;
    virtual void drawImage(QImage& image) = 0;
    virtual bool hasConfigureSheet() const = 0;
    virtual QWidget* configureSheet() = 0;
    virtual void moduleWillBeRemoved() = 0;
};

inline constexpr char kNetStatModuleProtocol[] = "NetStatModule";
#define NetStatModule_iid "org.desksuite.monitors.NetStatModule/1"
Q_DECLARE_INTERFACE(NetStatModule, NetStatModule_iid)
