// read_i32_array with its plain-integer fast path against the same function reading every element
// and separator through the general reader: for any input, the same values and end offset, or the
// same failure at the same position. And the counting writer on whole proofs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/types.h"
#include "json/fast_path_inputs.h"

namespace corvane::client {
namespace {

using json::testing::ExactText;
using json::testing::shown;

struct Outcome {
  bool ok = false;
  LargeArray<std::int32_t> values;
  std::size_t offset = 0;
  std::string error;

  bool operator==(const Outcome&) const = default;
  std::string describe() const {
    if (!ok) return "error: " + error;
    std::string s = std::to_string(values.size());
    s += " values, ending at ";
    s += std::to_string(offset);
    s += ":";
    for (std::size_t i = 0; i < values.size() && i < 12; ++i) s += ' ' + std::to_string(values[i]);
    return s;
  }
};

Outcome read_array(std::string_view input, bool fast) {
  json::Reader r(input);
  auto read = read_i32_array(r, fast);
  Outcome out;
  out.ok = read.ok();
  if (out.ok) {
    out.values = std::move(read).value();
    out.offset = r.offset();
  } else {
    out.error = read.error().to_string();
  }
  return out;
}

// What differs between the two modes on `input`, or "".
std::string mode_mismatch(std::string_view input) {
  const ExactText exact(input);
  const Outcome fast = read_array(exact.view(), true);
  const Outcome general = read_array(exact.view(), false);
  if (fast == general) return "";
  return shown(input) + "\n  fast:    " + fast.describe() + "\n  general: " + general.describe();
}

// Reports the first few mismatches of a loop, and their count at the end.
class Mismatches {
 public:
  void add(const std::string& what) {
    if (what.empty()) return;
    if (++count_ <= 10) ADD_FAILURE() << what;
  }
  // `body` whole and cut short at every byte: the input ending inside a number, after "-",
  // after ",", after "[".
  void check_every_cut(std::string_view body) {
    for (std::size_t n = 0; n <= body.size(); ++n) add(mode_mismatch(body.substr(0, n)));
  }
  ~Mismatches() { EXPECT_EQ(count_, 0u) << "mismatches in all"; }

 private:
  std::size_t count_ = 0;
};

// `elements` joined by `separator`, between `head` and `tail`.
std::string join(std::string_view head, const std::vector<std::string>& elements, std::string_view separator,
                 std::string_view tail) {
  std::string out(head);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += separator;
    out += elements[i];
  }
  out += tail;
  return out;
}

TEST(I32ArrayFastPath, EveryElementFormInEveryPlaceAndEveryCut) {
  Mismatches mismatches;
  const std::vector<std::string> forms = json::testing::integer_element_forms();
  for (std::size_t f = 0; f < forms.size(); ++f) {
    const std::string& form = forms[f];
    // First, last, in between, alone, and ahead of a tail long enough for the eight-byte reads.
    const std::vector<std::vector<std::string>> placements = {
        {form},
        {form, "1"},
        {"-1", form},
        {"7", form, "-2"},
        {form, "1000000000", "-2000000000"},
        {"1", "22", "333", form, "1000000000", "-2000000000"},
    };
    for (const std::vector<std::string>& elements : placements) {
      for (const std::string& separator : json::testing::element_separators()) {
        // A line before the array on every other form, so that lines and columns both vary.
        const std::string body = join(f % 2 == 0 ? "[" : "\n  [", elements, separator, "]");
        // Cut short with the separators of the two modes' main paths; whole with the others.
        if (separator == "," || separator == ", ") {
          mismatches.check_every_cut(body);
        } else {
          mismatches.add(mode_mismatch(body));
        }
      }
    }
  }
}

TEST(I32ArrayFastPath, OpeningsAndClosings) {
  const std::string_view bodies[] = {
      "[]", "[ ]", "[\n]", " \n [1,2] ", "[1,2]x", "[1,2]]", "[1,2],", "[1,2 ]", "[1,2\n]", "[1,2,]",
      "[1,2, ]", "[1,2 ,]", "[,1]", "[ ,1]", "[1,,2]", "[[1]]", "[1,[2]]", "[-]", "[-,1]", "[1,-]",
      "[1,-,2]", "[1,-x]", "{}", "null", "7", "\"[1]\"", "", "]", "x[1]",
  };
  Mismatches mismatches;
  for (std::string_view body : bodies) mismatches.check_every_cut(body);
}

// Arrays built from the form table: mostly plain integers joined by bare commas, as a large reply
// has them, with the odd other form, separator, opening or closing among them.
TEST(I32ArrayFastPath, RandomBodiesFromTheFormTable) {
  const std::vector<std::string> forms = json::testing::integer_element_forms();
  const std::vector<std::string>& separators = json::testing::element_separators();
  const std::string_view heads[] = {"[", "[", "[", "[ ", "[\n", " [", "[,"};
  const std::string_view tails[] = {"]", "]", "]", " ]", "\n]", ",]", ", ]", "", "]x", "]]", "]\n"};
  std::mt19937_64 rng(20240611);
  Mismatches mismatches;
  for (int i = 0; i < 3000; ++i) {
    std::string body(heads[rng() % std::size(heads)]);
    const std::size_t count = rng() % 11;
    std::string previous;
    for (std::size_t e = 0; e < count; ++e) {
      std::string element = rng() % 4 != 0 ? std::to_string(json::testing::random_i32(rng)) : forms[rng() % forms.size()];
      if (e > 0) {
        std::string_view separator = ",";
        if (rng() % 4 == 0) separator = separators[rng() % separators.size()];
        // An exponent run into the next element's digits ("1e-2" "123456789") is converted by
        // the general reader in one step per 308 of it: millions for each cut of the body. The
        // form table has such bodies already.
        if (separator.empty() && previous.find_first_of("eE") != std::string::npos) separator = ",";
        body += separator;
      }
      body += element;
      previous = std::move(element);
    }
    body += tails[rng() % std::size(tails)];
    mismatches.check_every_cut(body);
  }
}

TEST(I32ArrayFastPath, RandomBytesFromASmallAlphabet) {
  const std::string_view alphabet = "0123456789-+.,eE []\n";
  std::mt19937_64 rng(99);
  Mismatches mismatches;
  for (int i = 0; i < 20000; ++i) {
    std::string body = rng() % 10 != 0 ? "[" : "";
    for (std::size_t n = rng() % 32; n > 0; --n) body += alphabet[rng() % alphabet.size()];
    mismatches.add(mode_mismatch(body));
  }
}

// A long array of every length of integer, in the layouts a reply may use: the values read are
// the values written, in both modes.
TEST(I32ArrayFastPath, LongArraysReadTheWrittenValues) {
  std::mt19937_64 rng(1);
  std::vector<std::int32_t> values = json::testing::i32_edge_values();
  while (values.size() < 30000) values.push_back(json::testing::random_i32(rng));
  std::vector<std::string> texts;
  for (std::int32_t v : values) texts.push_back(std::to_string(v));
  json::Writer indented;
  indented.int32_array(values);
  const std::string bodies[] = {
      join("[", texts, ",", "]"),
      join("[", texts, ", ", "]"),
      indented.text(),
  };
  for (const std::string& body : bodies) {
    for (bool fast : {true, false}) {
      const Outcome read = read_array(body, fast);
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(read.offset, body.size());
      ASSERT_EQ(read.values.size(), values.size());
      EXPECT_TRUE(std::equal(values.begin(), values.end(), read.values.begin()));
    }
  }
}

// ---- Whole proofs ------------------------------------------------------------------------------

json::Object random_object(std::mt19937_64& rng, int depth) {
  json::Object members;
  for (std::size_t n = rng() % 4; n > 0; --n)
    members.insert_or_assign(json::testing::random_text(rng), json::testing::random_value(rng, depth));
  return members;
}

Signature random_signature(std::mt19937_64& rng, int depth) {
  using json::testing::random_text;
  switch (rng() % (depth > 0 ? 3 : 2)) {
    case 0: return {Ed25519Scheme{random_text(rng), random_text(rng)}};
    case 1: return {PasskeyScheme{random_text(rng), random_text(rng), random_text(rng), random_text(rng)}};
    default: {
      MultisigScheme m;
      m.pub_key.signers = random_object(rng, 2);
      m.pub_key.threshold = static_cast<std::int64_t>(rng());
      for (std::size_t n = rng() % 3; n > 0; --n) m.signatures.push_back(random_signature(rng, depth - 1));
      return {std::move(m)};
    }
  }
}

Proof random_proof(std::mt19937_64& rng) {
  using json::testing::random_text;
  Proof p;
  p.evidence.fields = random_object(rng, 3);
  p.proposal = {random_text(rng), random_text(rng)};
  p.signed_intent.payload = {InputMap{random_object(rng, 2)}, random_text(rng), random_text(rng)};
  p.signed_intent.signature = random_signature(rng, 3);
  const std::size_t elements = rng() % 4 == 0 ? 0 : rng() % 3000;
  for (std::size_t i = 0; i < elements; ++i) p.sp1_proof.push_back(json::testing::random_i32(rng));
  return p;
}

// The output text is built in a buffer of the size a counter found first: a count that falls
// short makes the text grow by copy, one that runs over holds memory for nothing.
TEST(ProofCounter, CountsWhatTheWriterWrites) {
  std::mt19937_64 rng(2024);
  for (int i = 0; i < 300; ++i) {
    const Proof p = random_proof(rng);
    json::Writer counter = json::Writer::counter();
    p.serialize(counter);
    json::Writer w;
    p.serialize(w);
    ASSERT_EQ(counter.size(), w.text().size()) << w.text();
  }
}

}  // namespace
}  // namespace corvane::client
