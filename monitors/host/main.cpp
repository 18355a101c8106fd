#include "MonitorApplication.h"

// Heatbay and Strainbay are this one program; the build picks the host.
int main(int argc, char** argv)
{
#if defined(MONITOR_HOST_HEATBAY)
    return MonitorApplication::run(argc, argv, MonitorVariant::heatbay());
#else
    return MonitorApplication::run(argc, argv, MonitorVariant::strainbay());
#endif
}
