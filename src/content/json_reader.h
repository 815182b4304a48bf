// One entry of a content file (an object of data/cars.json, data/levels.json, ...) read field by field,
// naming the file and `where` ("player[2]", "modes.race[3]") in every complaint, in the one style of
// core/data_error.h:
//
//   JsonReader<> r(file, doc["modes"]["race"][0], "modes.race[0]");
//   const float pace = r.Number("pace", 0.3f, 1.1f);   // missing, not a number, out of range: throws
//   r.NoOthers();                                       // a field nobody asked for: "unknown field"
//
// Error is the DataError type thrown (CarDataError for the car file). The reader keeps references to
// `file` and `entry`: both must outlive it.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/data_error.h"

namespace zv {

template <class Error = DataError>
class JsonReader {
 public:
  JsonReader(const std::string& file, const nlohmann::json& entry, std::string where)
      : file_(file), entry_(entry), where_(std::move(where)) {
    if (!entry_.is_object()) Fail(where_, "must be an object");
  }

  [[noreturn]] void Fail(const std::string& field, const std::string& what) const { throw Error(file_, field, what); }
  std::string Field(const char* key) const { return where_.empty() ? std::string(key) : where_ + "." + key; }
  bool Has(const char* key) const { return entry_.contains(key); }

  const nlohmann::json& Need(const char* key) const {
    seen_.insert(key);
    auto it = entry_.find(key);
    if (it == entry_.end()) Fail(Field(key), "missing");
    return *it;
  }
  float Number(const char* key, float lo, float hi) const {
    const nlohmann::json& v = Need(key);
    if (!v.is_number()) Fail(Field(key), "must be a number");
    const double d = v.get<double>();
    if (!(d >= lo && d <= hi)) Fail(Field(key), "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", not " + Fmt(d));
    return static_cast<float>(d);
  }
  int Whole(const char* key, int lo) const {
    const nlohmann::json& v = Need(key);
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > 100000000)
      Fail(Field(key), "must be a whole number of at least " + std::to_string(lo));
    return static_cast<int>(v.get<long long>());
  }
  std::string Text(const char* key) const {
    const nlohmann::json& v = Need(key);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(Field(key), "must be a non-empty string");
    return v.get<std::string>();
  }
  std::uint32_t Colour(const char* key) const {
    const std::string s = Text(key);
    unsigned value = 0;
    int used = 0;
    if (s.size() != 7 || s[0] != '#' || std::sscanf(s.c_str() + 1, "%6x%n", &value, &used) != 1 || used != 6)
      Fail(Field(key), "must be a colour \"#rrggbb\", not \"" + s + "\"");
    return value;
  }
  // An optional text that must be one of `allowed`; `fallback` when absent.
  template <std::size_t N>
  std::string OneOf(const char* key, const std::array<const char*, N>& allowed, std::string fallback) const {
    if (!entry_.contains(key)) return fallback;
    const std::string s = Text(key);
    std::string list;
    for (const char* a : allowed) {
      if (s == a) return std::string(a);
      list += std::string(list.empty() ? "" : ", ") + "\"" + a + "\"";
    }
    Fail(Field(key), "must be one of " + list + ", not \"" + s + "\"");
  }
  // An optional object of tuning numbers under `key`: `each(into, f)` calls f(name, field, lo, hi) for
  // each of its fields (ForEachDriveField, ForEachAiTuningField); a field the file gives must be a
  // number in its range (a whole one for an int field); fields the file does not give keep their
  // values; unknown fields are refused. Returns the reader of the object (null when absent).
  template <class T, class Each>
  std::unique_ptr<JsonReader> Tuning(const char* key, T& into, Each each) const {
    if (!entry_.contains(key)) return nullptr;
    const nlohmann::json& v = Need(key);
    if (!v.is_object()) Fail(Field(key), "must be an object of numbers");
    auto sub = std::make_unique<JsonReader>(file_, v, Field(key));
    each(into, [&sub](const char* name, auto& field, auto lo, auto hi) {
      if (sub->entry_.contains(name))
        field = sub->template NumberOf<std::remove_reference_t<decltype(field)>>(name, lo, hi);
    });
    sub->NoOthers();
    return sub;
  }
  void NoOthers() const {
    for (auto it = entry_.begin(); it != entry_.end(); ++it)
      if (!seen_.count(it.key())) Fail(Field(it.key().c_str()), "unknown field");
  }

 private:
  // A number within lo..hi, compared as the field's own type (a float's range ends are floats).
  template <class N>
  N NumberOf(const char* key, N lo, N hi) const {
    const nlohmann::json& v = Need(key);
    if constexpr (std::is_integral_v<N>) {
      if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        Fail(Field(key), "must be a whole number between " + std::to_string(lo) + " and " + std::to_string(hi));
      return static_cast<N>(v.get<long long>());
    } else {
      if (!v.is_number()) Fail(Field(key), "must be a number");
      const double d = v.get<double>();
      const N n = static_cast<N>(d);
      if (!(n >= lo && n <= hi)) Fail(Field(key), "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", not " + Fmt(d));
      return n;
    }
  }
  static std::string Fmt(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }
  const std::string& file_;
  const nlohmann::json& entry_;
  std::string where_;
  mutable std::set<std::string> seen_;
};

}  // namespace zv
