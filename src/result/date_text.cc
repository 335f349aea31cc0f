#include <array>

#include "result/result.h"

namespace result {

namespace {

std::string Format(const char* format, const std::tm& t) {
  std::array<char, 256> buf{};
  const std::size_t n = std::strftime(buf.data(), buf.size(), format, &t);
  return std::string(buf.data(), n);
}

}  // namespace

std::string ShortDate(const std::tm& t) { return Format("%x", t); }
std::string TimeOfDay(const std::tm& t) { return Format("%X", t); }

std::string GeneralDate(const std::tm& t) {
  if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) return ShortDate(t);
  return ShortDate(t) + " " + TimeOfDay(t);
}

std::string RevisionDateText(const std::optional<host::DateTime>& date) {
  if (!date) return "";
  std::tm t{};
  t.tm_year = date->Year - 1900;
  t.tm_mon = date->Month - 1;
  t.tm_mday = date->Day;
  t.tm_hour = date->Hour;
  t.tm_min = date->Minute;
  t.tm_sec = date->Second;
  if (date->OffsetMinutes) {
    // A date that names its zone is an instant: shown as the user's local time of it.
    const std::time_t instant = timegm(&t) - static_cast<std::time_t>(*date->OffsetMinutes) * 60;
    std::tm local{};
    if (localtime_r(&instant, &local)) return GeneralDate(local);
  }
  std::tm copy = t;
  timegm(&copy);  // the day of the week and of the year, which a date format may show
  t.tm_wday = copy.tm_wday;
  t.tm_yday = copy.tm_yday;
  return GeneralDate(t);
}

}  // namespace result
