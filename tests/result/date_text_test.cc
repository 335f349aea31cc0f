/*
 * Checks how dates, times and the summary heading are turned into text under a given locale and
 * time zone. Both settings belong to the whole process, so small guard objects set them for a
 * scope and restore them at its end, even when an assertion leaves the test early. Expected
 * strings are written out per locale, which must be installed for the test to pass.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "result/result.h"
#include "ui/scripted_user.h"

namespace {

// Pins LC_TIME for one test and puts the previous setting back.
class TimeLocale {
 public:
  // A null name queries the setting without changing it. The answer is copied because the next
  // setlocale call may overwrite its buffer.
  explicit TimeLocale(const char* name) : previous_(std::setlocale(LC_TIME, nullptr)) {
    ok_ = std::setlocale(LC_TIME, name) != nullptr;
  }
  ~TimeLocale() { std::setlocale(LC_TIME, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

struct LocaleCase {
  const char* locale;
  const char* date;
  const char* time;
};

TEST(DateText, FollowsTheRegionalSettings) {
  const LocaleCase cases[] = {
      {"de_DE.UTF-8", "21.12.2001", "14:05:09"},
      {"en_US.UTF-8", "12/21/2001", "02:05:09 PM"},
      {"C", "12/21/01", "14:05:09"},
  };
  const std::tm t = ui::MakeTm(2001, 12, 21, 14, 5, 9);
  for (const LocaleCase& c : cases) {
    // Made anew in each round, so the old setting is back before the next locale is pinned.
    TimeLocale pin(c.locale);
    ASSERT_TRUE(pin.ok()) << c.locale << " is not installed (Debian: locales-all)";
    EXPECT_EQ(result::ShortDate(t), c.date) << c.locale;
    EXPECT_EQ(result::TimeOfDay(t), c.time) << c.locale;
    EXPECT_EQ(result::GeneralDate(t), std::string(c.date) + " " + c.time) << c.locale;
  }
}

// Exactly 00:00:00 drops the time; one second later it appears again. A missing revision date
// gives empty text.
TEST(DateText, GeneralDateAtMidnightIsTheDateAlone) {
  TimeLocale pin("de_DE.UTF-8");
  ASSERT_TRUE(pin.ok());
  EXPECT_EQ(result::GeneralDate(ui::MakeTm(2001, 12, 21, 0, 0, 0)), "21.12.2001");
  EXPECT_EQ(result::GeneralDate(ui::MakeTm(2001, 12, 21, 0, 0, 1)), "21.12.2001 00:00:01");
  EXPECT_EQ(result::RevisionDateText(host::DateTime{2001, 12, 21, 14, 5, 9}), "21.12.2001 14:05:09");
  EXPECT_EQ(result::RevisionDateText(std::nullopt), "");
}

// Pins TZ for one test and puts the previous setting back.
class TimeZone {
 public:
  explicit TimeZone(const char* name) {
    // An unset TZ stays nullopt, distinct from an empty one, so the destructor can unset it again.
    // tzset makes the C library take up the change.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", name, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(DateText, ANamedOffsetIsShownInLocalTimeOthersAsWritten) {
  TimeLocale pin("de_DE.UTF-8");
  ASSERT_TRUE(pin.ok());
  struct Case {
    const char* tz;
    std::optional<int> offset;
    const char* shown;
  } cases[] = {
      {"UTC", std::nullopt, "21.12.2001 14:05:09"},        // "Z" or none: Word's local time
      {"America/New_York", std::nullopt, "21.12.2001 14:05:09"},
      {"UTC", 120, "21.12.2001 12:05:09"},                 // +02:00
      {"Europe/Berlin", 120, "21.12.2001 13:05:09"},
      {"Asia/Tokyo", -300, "22.12.2001 04:05:09"},        // -05:00, across midnight
      {"UTC", 14 * 60 + 5, "21.12.2001 00:00:09"},
  };
  // A given offset is subtracted to reach UTC, then the zone's own is added: 14:05 at -300 minutes
  // is 19:05 UTC, which in Tokyo (+9 h) is 04:05 the next day. Without an offset the zone has no
  // effect.
  for (const Case& c : cases) {
    TimeZone zone(c.tz);
    host::DateTime d{2001, 12, 21, 14, 5, 9};
    d.OffsetMinutes = c.offset;
    EXPECT_EQ(result::RevisionDateText(d), c.shown) << c.tz << " " << c.offset.value_or(0);
  }
}

TEST(SummaryHeading, JoinsItsPieces) {
  TimeLocale pin("de_DE.UTF-8");
  ASSERT_TRUE(pin.ok());
  const std::tm t = ui::MakeTm(2001, 12, 21, 14, 5, 9);
  EXPECT_EQ(result::SummaryHeadingText("/home/a/Report.docx", t),
            "/home/a/Report.docx\rThis summary of changes has been prepared on 21.12.2001 at 14:05:09  with the "
            "help of the Mirabend 1.0");
  // With an empty name the paragraph break still comes first, so the text starts with "\r".
  EXPECT_EQ(result::SummaryHeadingText("", t).substr(0, 6), "\rThis ");
}

}  // namespace
