/*
 * Runs each row of a table through two layers. The test builds a sys tree below a temporary root,
 * asks ProcessorTemperature for the hottest processor reading there, then checks that MPUInfo,
 * given the same root, reports that value for each processor it lists. A row without an expected
 * value demands that the "temperature" key be absent.
 */
#include "MPUInfo.h"
#include "MonitorTestSupport.h"
#include "ProcessorTemperature.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using MonitorTest::writeFile;

struct SysFile
{
    // Relative to the temporary root, without a leading slash, because writeFile joins the two
    // with one.
    const char* path;
    const char* contents;
};

struct TemperatureCase
{
    // Becomes the last part of the gtest name through the lambda at the end of the table, so it
    // must be unique and free of spaces and punctuation; free text belongs in what.
    const char* name;
    const char* what;
    QList<SysFile> files;
    // In whole degrees, while the files hold thousandths: 70400 is expected as 70. It is nullopt
    // when no processor sensor gives a usable number.
    std::optional<int> expected;
};

class ProcessorTemperatureTest : public ::testing::TestWithParam<TemperatureCase>
{
};

TEST_P(ProcessorTemperatureTest, FindsTheHottestProcessorSensorOrNone)
{
    const TemperatureCase& c = GetParam();
    QTemporaryDir root;
    for (const SysFile& file : c.files)
        writeFile(root.path(), QString::fromLatin1(file.path), QByteArray(file.contents));
    EXPECT_EQ(ProcessorTemperature::hottest(root.path()), c.expected);

    // The sampler hands the value on, or leaves the key out: never a made-up temperature.
    writeFile(root.path(), "proc/stat", "cpu0 1 1 1 1 0 0 0\ncpu1 1 1 1 1 0 0 0\n");
    MPUInfo info(root.path());
    for (const QVariantMap& cpu : info.getMPUTemp()) {
        if (c.expected)
            EXPECT_EQ(cpu.value("temperature").toInt(), *c.expected);
        else
            EXPECT_FALSE(cpu.contains("temperature"));
    }
}

// The first two rows hold a decoy hotter than the processor: the acpitz zone at 80000 against
// 55000, and the nvme drive at 90000 against 61000. Taking the maximum without looking at the type
// or name file would therefore fail them.
INSTANTIATE_TEST_SUITE_P(
    SysTrees, ProcessorTemperatureTest,
    ::testing::Values(
        TemperatureCase{"PackageZone", "thermal zone of the package; the board's zone is not a processor's",
                        {{"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
                         {"sys/class/thermal/thermal_zone0/temp", "80000\n"},
                         {"sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n"},
                         {"sys/class/thermal/thermal_zone1/temp", "55000\n"}},
                        55},
        TemperatureCase{"HwmonDriver", "hwmon processor driver, hottest of its inputs",
                        {{"sys/class/hwmon/hwmon0/name", "nvme\n"},
                         {"sys/class/hwmon/hwmon0/temp1_input", "90000\n"},
                         {"sys/class/hwmon/hwmon1/name", "coretemp\n"},
                         {"sys/class/hwmon/hwmon1/temp1_input", "61000\n"},
                         {"sys/class/hwmon/hwmon1/temp2_input", "48500\n"}},
                        61},
        TemperatureCase{"BothKinds", "both kinds: the hottest wins",
                        {{"sys/class/thermal/thermal_zone0/type", "cpu-thermal\n"},
                         {"sys/class/thermal/thermal_zone0/temp", "70400\n"},
                         {"sys/class/hwmon/hwmon3/name", "k10temp\n"},
                         {"sys/class/hwmon/hwmon3/temp1_input", "52000\n"}},
                        70},
        TemperatureCase{"NoProcessorSensor", "no processor sensor", {{"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
                                                {"sys/class/thermal/thermal_zone0/temp", "40000\n"}},
                        std::nullopt},
        TemperatureCase{"NoSysTree", "no sys tree at all", {}, std::nullopt},
        TemperatureCase{"UnreadableValues", "unreadable values are skipped",
                        {{"sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n"},
                         {"sys/class/thermal/thermal_zone0/temp", "hot\n"},
                         {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
                         {"sys/class/hwmon/hwmon0/temp1_input", ""}},
                        std::nullopt}),
    [](const ::testing::TestParamInfo<TemperatureCase>& info) { return std::string(info.param.name); });

} // namespace
