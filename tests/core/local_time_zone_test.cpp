// Pinning the process's time zone to the system's zone file.
#include "core/platform/local_time_zone.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace vx {
namespace {

// Restores the TZ the test found.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("TZ")) saved_ = qgetenv("TZ");
    }
    void TearDown() override {
        if (saved_) qputenv("TZ", *saved_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> saved_;
};

TEST_F(TimeZoneTest, NamesTheSystemZoneFileOnlyWhereNoZoneIsSet) {
    qunsetenv("TZ");
    tzset();
    const qint64 stored = 1'700'000'000;
    const QString before = QDateTime::fromSecsSinceEpoch(stored, Qt::LocalTime).toString(Qt::ISODate);

    pinLocalTimeZone();

    if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    } else {
        EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));
    }
    // The same zone: a stored time reads as the same local time.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(stored, Qt::LocalTime).toString(Qt::ISODate), before);

    qputenv("TZ", "Africa/Kampala");
    pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Africa/Kampala"));
}

}  // namespace
}  // namespace vx
