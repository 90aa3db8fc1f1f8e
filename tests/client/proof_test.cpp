#include <gtest/gtest.h>

#include <string>

#include "client/read_write.h"
#include "client/types.h"

namespace corvane::client {
namespace {

using testing::Case;

// Reads with read_proof_body and checks that the written form reads back to an equal value.
std::string proof(std::string_view body) { return testing::read_write(body, read_proof_body); }

// Compact written evidence: an input map with field k equal to 1.
const std::string E = R"({"fields":{"k":1}})";
const std::string P = R"({"intent_id":"i","url":"u"})";
// Compact written signed intent; its written order is payload, then signature, with the Ed25519
// scheme as a single-key object.
const std::string S =
    R"({"payload":{"attrs":{"fields":{}},"id":"n","template_id":"t"},"signature":{"Ed25519":{"pub_key":"k","signature":"s"}}})";
// The written field order is evidence, proposal, signed_intent, sp1_proof, so inputs in any other
// order are compared against this string.
const std::string kWritten = R"({"evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + R"(,"sp1_proof":[1,-2]})";

// A proof body whose sp1_proof value stands alone on line 2, so that its columns count from its
// first byte; gives the written sp1_proof or the failure.
std::string sp1(const std::string& value) {
  const std::string head = R"({"evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + R"(,"sp1_proof":)";
  std::string out = proof(head + "\n" + value + "\n}");
  // Failures pass through unchanged, recognised by their "error: " prefix.
  if (out.rfind("error: ", 0) == 0) return out;
  // The compacted written text starts with exactly head, because head is built from compact forms
  // in written order, and it ends with the closing brace. What lies between is the written
  // sp1_proof.
  return out.substr(head.size(), out.size() - head.size() - 1);
}

TEST(ProofReader, RecordRules) {
  const Case cases[] = {
      {kWritten, kWritten},
      {R"({"sp1_proof":[1,-2],"x":[{"y":"\ud800"}],"signed_intent":)" + S + R"(,"proposal":)" + P + R"(,"Evidence":1,"evidence":)" + E + "}",
       kWritten},
      {"[" + E + "," + P + "," + S + ",[1,-2]]", kWritten},
      {R"([[{"k":1}],["i","u"],[[[{}],"n","t"],{"Ed25519":["k","s"]}],[1,-2]])", kWritten},
      {R"(  {"evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + ",\"sp1_proof\":[1,-2]} \n", kWritten},
      {"{}", "error: missing field `evidence` at line 1 column 2"},
      {R"({"Evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + R"(,"sp1_proof":[]})",
       "error: missing field `evidence` at line 1 column 220"},
      {R"({"evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + "}",
       "error: missing field `sp1_proof` at line 1 column 205"},
      {R"({"evidence":)" + E + R"(,"proposal":)" + P + R"(,"proposal":x})", "error: duplicate field `proposal` at line 1 column 80"},
      {"[" + E + "," + P + "]", "error: invalid length 2, expected struct Proof with 4 elements at line 1 column 48"},
      {"[" + E + "," + P + "," + S + ",[],5]", "error: trailing characters at line 1 column 171"},
      {"[" + E + "," + P + "," + S + ",[],]", "error: trailing comma at line 1 column 171"},
      {"null", "error: invalid type: null, expected struct Proof at line 1 column 4"},
      {R"("p")", "error: invalid type: string \"p\", expected struct Proof at line 1 column 3"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {kWritten + "}", "error: trailing characters at line 1 column 225"},
      // The signed message.
      {R"({"signed_intent":[]})", "error: invalid length 0, expected struct BaseSignedMessage with 2 elements at line 1 column 19"},
      {R"({"signed_intent":{}})", "error: missing field `payload` at line 1 column 19"},
      {R"({"signed_intent":{"payload":[[{}],"n","t"]}})", "error: missing field `signature` at line 1 column 43"},
      {R"({"signed_intent":7})", "error: invalid type: integer `7`, expected struct BaseSignedMessage at line 1 column 18"},
      {R"({"signed_intent":[[[{}],"n","t"],{"Ed25519":["k","s"]},1]})", "error: trailing characters at line 1 column 56"},
      {R"({"signed_intent":{"payload":5}})", "error: invalid type: integer `5`, expected struct Intent at line 1 column 29"},
      {R"({"signed_intent":{"payload":[[{}],"n","t"],"signature":"Ed25519"}})",
       "error: invalid type: unit variant, expected newtype variant at line 1 column 65"},
      // Not followed by the closing bracket: positioned before what stands there.
      {R"({"signed_intent":{"payload":[[{}],"n","t"],"signature":"Ed25519" ,"x":1}})",
       "error: invalid type: unit variant, expected newtype variant at line 1 column 65"},
      {R"({"signed_intent":[[[{}],"n","t"],"Passkey"]})",
       "error: invalid type: unit variant, expected newtype variant at line 1 column 43"},
      // In the array form a "," after it is consumed with the whitespace that follows.
      {R"({"signed_intent":[[[{}],"n","t"],"Passkey", 1]})",
       "error: invalid type: unit variant, expected newtype variant at line 1 column 44"},
      {R"({"signed_intent":{"payload":[[{}],"n","t"],"signature":{"Passkey":{}}}})",
       "error: missing field `authenticator_data` at line 1 column 68"},
  };
  for (const Case& c : cases) EXPECT_EQ(proof(c.input), c.expected) << c.input;
}

// Each element must be an integer that fits in 32 bits. Integers out of that range fail as invalid
// values, while a fraction, an exponent, minus zero, or a value beyond the unsigned 64-bit range
// is read as floating point and fails as the wrong type. Syntax errors such as a leading plus, a
// leading zero or a trailing comma are reported by the parser itself.
TEST(ProofReader, Sp1ProofElementsAreSigned32BitIntegers) {
  const Case cases[] = {
      {"[]", "[]"},
      {" [ ] ", "[]"},
      {"[2147483647,-2147483648,0,-5]", "[2147483647,-2147483648,0,-5]"},
      {"[ 1 ,\n2 ]", "[1,2]"},
      {"null", "error: invalid type: null, expected a sequence at line 2 column 4"},
      {"5", "error: invalid type: integer `5`, expected a sequence at line 2 column 1"},
      {"{}", "error: invalid type: map, expected a sequence at line 2 column 0"},
      {"[2147483648]", "error: invalid value: integer `2147483648`, expected i32 at line 2 column 11"},
      {"[-2147483649]", "error: invalid value: integer `-2147483649`, expected i32 at line 2 column 12"},
      {"[18446744073709551615]", "error: invalid value: integer `18446744073709551615`, expected i32 at line 2 column 21"},
      {"[-9223372036854775808]", "error: invalid value: integer `-9223372036854775808`, expected i32 at line 2 column 21"},
      {"[-0]", "error: invalid type: floating point `-0.0`, expected i32 at line 2 column 3"},
      {"[1.0]", "error: invalid type: floating point `1.0`, expected i32 at line 2 column 4"},
      {"[1e3]", "error: invalid type: floating point `1000.0`, expected i32 at line 2 column 4"},
      {"[1e16]", "error: invalid type: floating point `1e+16`, expected i32 at line 2 column 5"},
      {"[18446744073709551616]", "error: invalid type: floating point `1.8446744073709552e+19`, expected i32 at line 2 column 21"},
      {R"([1,"7"])", "error: invalid type: string \"7\", expected i32 at line 2 column 6"},
      {"[null]", "error: invalid type: null, expected i32 at line 2 column 5"},
      {"[true]", "error: invalid type: boolean `true`, expected i32 at line 2 column 5"},
      {"[[1]]", "error: invalid type: sequence, expected i32 at line 2 column 1"},
      {"[{}]", "error: invalid type: map, expected i32 at line 2 column 1"},
      {"[+1]", "error: expected value at line 2 column 2"},
      {"[nul]", "error: expected ident at line 2 column 5"},
      {"[01]", "error: invalid number at line 2 column 3"},
      {"[-]", "error: invalid number at line 2 column 3"},
      {"[1e400]", "error: number out of range at line 2 column 6"},
      {"[1,2,]", "error: trailing comma at line 2 column 6"},
      {"[1 2]", "error: expected `,` or `]` at line 2 column 4"},
      {"[1,]", "error: trailing comma at line 2 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(sp1(c.input), c.expected) << c.input;
}

TEST(ProofReader, EndOfInputInsideSp1Proof) {
  const std::string head = R"({"evidence":)" + E + R"(,"proposal":)" + P + R"(,"signed_intent":)" + S + "," + "\n" + R"("sp1_proof":)";
  const Case cases[] = {
      {"", "EOF while parsing a value at line 2 column 12"},
      {"[", "EOF while parsing a list at line 2 column 13"},
      {"[1", "EOF while parsing a list at line 2 column 14"},
      {"[1,", "EOF while parsing a value at line 2 column 15"},
      {"[-", "EOF while parsing a value at line 2 column 14"},
      {"[]", "EOF while parsing an object at line 2 column 14"},
  };
  for (const Case& c : cases) {
    auto r = read_proof_body(head + c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error().to_string(), c.expected) << c.input;
  }
}

// A proof whose signature is `levels` Multisig signatures one inside the other around an Ed25519
// leaf, with empty signers.
std::string nested_multisig_proof(int levels) {
  // The leaf is an Ed25519 signature. Each pass wraps the previous signature as the only element
  // of a Multisig signatures array, with an empty signers map and a threshold of 1.
  std::string sig = R"({"Ed25519":{"pub_key":"k","signature":"s"}})";
  for (int i = 0; i < levels; ++i)
    sig = R"({"Multisig":{"pub_key":{"signers":{},"threshold":1},"signatures":[)" + sig + "]}}";
  return R"({"evidence":)" + E + R"(,"proposal":)" + P +
         R"(,"signed_intent":{"payload":{"attrs":{"fields":{}},"id":"n","template_id":"t"},"signature":)" + sig +
         R"(},"sp1_proof":[]})";
}

TEST(ProofReader, NestingLimit) {
  // Proof, signed message and signature objects are levels 1 to 3; each Multisig adds three and
  // the leaf two, so 41 levels reach 127 exactly.
  std::string ok = nested_multisig_proof(41);
  auto read = read_proof_body(ok);
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  json::Writer w;
  read->serialize(w);
  // ok is compact and already in written key order, so comparing the compacted written text with
  // ok itself shows that the deep signature reads and writes back unchanged.
  EXPECT_EQ(testing::compact(w.take()), ok);
  std::string deep = nested_multisig_proof(42);
  // With 42, the innermost MultisigScheme record is level 127 and its pub_key the 128th.
  std::size_t at = deep.rfind(R"("pub_key":{"signers")") + 11;
  EXPECT_EQ(proof(deep), "error: recursion limit exceeded at line 1 column " + std::to_string(at));

  // The fields object of evidence is level 3: 124 arrays inside read, 125 fail.
  auto evidence = [](int arrays) {
    // Nests the arrays under field a of evidence's fields object, so the first bracket is level 4.
    return R"({"evidence":{"fields":{"a":)" + std::string(arrays, '[') + std::string(arrays, ']') +
           R"(}},"proposal":)" + P + R"(,"signed_intent":)" + S + R"(,"sp1_proof":[]})";
  };
  // Comparing only the first 30 bytes confirms that the read succeeded and that the arrays start
  // where expected, without spelling out 124 brackets.
  EXPECT_EQ(proof(evidence(124)).substr(0, 30), R"({"evidence":{"fields":{"a":[[[)");
  // The prefix {"evidence":{"fields":{"a": is 27 bytes, so the 125th bracket falls at column 27 +
  // 125 = 152.
  EXPECT_EQ(proof(evidence(125)), "error: recursion limit exceeded at line 1 column 152");
}

TEST(ProofWriter, IndentedLayout) {
  // Fields left at their defaults write as empty values: evidence fields as {}, and payload id and
  // template_id as empty strings.
  Proof p;
  p.proposal = {"i", "u"};
  p.signed_intent.signature.scheme = Ed25519Scheme{"k", "s"};
  // The middle element is written as -2147483647 - 1 so that the expression stays of type int and
  // yields the lowest 32-bit value.
  p.sp1_proof = {0, -2147483647 - 1, 2147483647};
  json::Writer w;
  p.serialize(w);
  EXPECT_EQ(w.take(),
            "{\n  \"evidence\": {\n    \"fields\": {}\n  },\n  \"proposal\": {\n    \"intent_id\": \"i\",\n"
            "    \"url\": \"u\"\n  },\n  \"signed_intent\": {\n    \"payload\": {\n      \"attrs\": {\n"
            "        \"fields\": {}\n      },\n      \"id\": \"\",\n      \"template_id\": \"\"\n    },\n"
            "    \"signature\": {\n      \"Ed25519\": {\n        \"pub_key\": \"k\",\n        \"signature\": \"s\"\n"
            "      }\n    }\n  },\n  \"sp1_proof\": [\n    0,\n    -2147483648,\n    2147483647\n  ]\n}");
  // An empty sp1_proof writes as [] on the same line as its key rather than as an indented block.
  p.sp1_proof.clear();
  json::Writer empty;
  p.serialize(empty);
  EXPECT_NE(empty.text().find("\"sp1_proof\": []\n}"), std::string::npos);
}

}  // namespace
}  // namespace corvane::client
