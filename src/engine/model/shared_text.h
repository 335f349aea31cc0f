#pragma once
// An immutable string held by reference: copies share one allocation, an empty one holds none.
// Half the size of a std::string, for text that many objects repeat (a revision's author, its
// date's zone) or that most of them leave empty.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace engine::model {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string_view s) : text_(s.empty() ? nullptr : std::make_shared<const std::string>(s)) {}
  SharedText(const std::string& s) : SharedText(std::string_view(s)) {}
  SharedText(std::string&& s) : text_(s.empty() ? nullptr : std::make_shared<const std::string>(std::move(s))) {}
  SharedText(const char* s) : SharedText(std::string_view(s ? s : "")) {}

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !text_; }
  std::size_t size() const { return str().size(); }
  char operator[](std::size_t i) const { return str()[i]; }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == std::string_view(b); }
  friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
  friend std::string operator+(std::string&& a, const SharedText& b) { return std::move(a) + b.str(); }
  friend std::ostream& operator<<(std::ostream& os, const SharedText& t) { return os << t.str(); }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

}  // namespace engine::model
