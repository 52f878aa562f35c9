// The wide printer search in a process that no one gave a locale (a service, cron, a
// container): the C locale has no wide form of a printer name that is not ASCII, so the
// search reports the printer's address as its name. The locale variables go before main,
// since the conversions make the user's locale once, on first use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiscoveryLab.h"
#include "LocaleEnvironment.h"
#include "NetGuard.h"
#include "YbApi.h"

using namespace tessuro::test;

namespace {

const NoLocaleEnvironment noLocale;

TEST(DiscoveryWithoutLocale, TheProcessHasNoLocaleInItsEnvironment) {
    EXPECT_TRUE(NoLocaleEnvironment::Clean());
}

TEST_F(Discovery, WideNameTheLocaleCannotConvertIsReportedAsTheAddress) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.20/24", "198.18.1.21/24", "198.18.1.22/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    responder.reply = [&](int index, const std::string&) -> std::vector<Answer> {
        if (index != 0) return {};
        return {
            {"198.18.1.20", MakeAnswer("Caf\xC3\xA9", kMac1)},
            {"198.18.1.21", MakeAnswer("LabelPrinter", kMac3)},
            {"198.18.1.22", MakeAnswer("\xC3\xA9", kMac4)},
        };
    };
    collector.onReport = [&](const Report&) {
        if (collector.reports.size() == 3) clock.Advance(100);
    };
    responder.Start();
    EXPECT_EQ(YbEnum_DiscoverNetPrintersW(5000, &cancel, &Collector::Wide, &collector), 0);
    const std::vector<Report> expected = {
        {"198.18.1.1", "02-11-22-33-44-5F", "198.18.1.20", "198.18.1.20"},
        {"198.18.1.1", "00-00-00-00-00-01", "198.18.1.21", "LabelPrinter"},
        {"198.18.1.1", "AA-BB-CC-DD-EE-FF", "198.18.1.22", "198.18.1.22"},
    };
    EXPECT_EQ(collector.reports, expected);
}

}  // namespace
