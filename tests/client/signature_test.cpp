#include <gtest/gtest.h>

#include <string>

#include "client/read_write.h"
#include "client/types.h"

namespace corvane::client {
namespace {

using testing::Case;

// Reads `signature` as the signature of a signed message whose payload stands on the line before,
// so that failure columns on line 2 count from the signature's first byte. Gives the signature
// written back (compacted) or the failure.
std::string sig(const std::string& signature) {
  // The compact form of the payload read from [[{}],"",""], followed by the signature key. Every
  // successful read starts with it, and sig strips it to leave the signature alone.
  static const std::string kPayloadWritten = R"({"payload":{"attrs":{"fields":{}},"id":"","template_id":""},"signature":)";
  std::string out = testing::read_write("[[[{}],\"\",\"\"],\n" + signature + "\n]", testing::body_reader<BaseSignedMessage>());
  if (out.rfind("error: ", 0) == 0) return out;
  // A payload written differently is reported in full rather than cut at the wrong place.
  if (out.rfind(kPayloadWritten, 0) != 0) return "unexpected payload: " + out;
  // Drops the prefix and the message's final "}", leaving just the signature's own object.
  return out.substr(kPayloadWritten.size(), out.size() - kPayloadWritten.size() - 1);
}

// The 43-byte compact form of an Ed25519 signature. It serves as both input and expected text, and
// its length fixes the columns of rows built from it: cutting its last "}" leaves the inner
// record's close at column 42.
const std::string kEd = R"({"Ed25519":{"pub_key":"k","signature":"s"}})";
const std::string kPasskey =
    R"({"Passkey":{"authenticator_data":"a","client_data":"c","pub_key":"p","signature":"s"}})";

// Builds a Multisig signature from raw JSON for its pub_key and its signatures list, so rows can
// put either record form, or malformed text, in either place.
std::string multisig(const std::string& pub_key, const std::string& signatures) {
  return R"({"Multisig":{"pub_key":)" + pub_key + R"(,"signatures":)" + signatures + "}}";
}
// A Multisig with no signers and no signatures whose threshold is the given text, for trying
// numbers and other values in that one slot.
std::string threshold(const std::string& t) { return multisig(R"({"signers":{},"threshold":)" + t + "}", "[]"); }

// Key escapes, whitespace around every token and fields in any order are accepted. Values under
// unknown keys, even 200 nested arrays or 1e400, are skipped unchecked. Empty strings are kept. A
// Multisig may carry a Multisig among its signatures, here with the inner pub_key in array form.
TEST(SignatureReader, SchemesInObjectAndArrayForm) {
  const Case cases[] = {
      {kEd, kEd},
      {R"({"Ed25519":["k","s"]})", kEd},
      {R"( { "\u0045d25519" : { "signature" : "s" , "pub_key" : "k" } } )", kEd},
      {R"({"Ed25519":{"x":)" + std::string(200, '[') + std::string(200, ']') + R"(,"pub_key":"k","signature":"s"}})", kEd},
      {R"({"Passkey":{"signature":"s","pub_key":"p","x":{"y":[1e400]},"client_data":"c","authenticator_data":"a"}})",
       kPasskey},
      {R"({"Passkey":["a","c","p","s"]})", kPasskey},
      {R"({"Passkey":["","","",""]})",
       R"({"Passkey":{"authenticator_data":"","client_data":"","pub_key":"","signature":""}})"},
      {multisig(R"({"signers":{},"threshold":0})", "[]"),
       R"({"Multisig":{"pub_key":{"signers":{},"threshold":0},"signatures":[]}})"},
      {R"({"Multisig":[[{},1],[]]})", R"({"Multisig":{"pub_key":{"signers":{},"threshold":1},"signatures":[]}})"},
      // Signers sorted, the last of a repeated key kept; the threshold is not related to anything.
      {multisig(R"({"signers":{"b":{"w":2},"a":[1,"x"],"b":true},"threshold":5})", "[" + kEd + "," + kPasskey + "]"),
       R"({"Multisig":{"pub_key":{"signers":{"a":[1,"x"],"b":true},"threshold":5},"signatures":[)" + kEd + "," +
           kPasskey + "]}}"},
      {multisig(R"({"signers":{},"threshold":-1})", std::string("[") + multisig(R"([{},2])", "[" + kEd + "]") + "]"),
       R"({"Multisig":{"pub_key":{"signers":{},"threshold":-1},"signatures":[{"Multisig":{"pub_key":{"signers":{},)"
       R"("threshold":2},"signatures":[)" + kEd + "]}}]}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(sig(c.input), c.expected) << c.input;
}

// The threshold takes exactly the signed 64-bit range. 9223372036854775808 is read as an unsigned
// integer and fails as an invalid value. A number below -9223372036854775808 is read as a double
// and fails as an invalid type. -0, 2.0 and 1e3 are doubles too, so only plain integer digits
// qualify.
TEST(SignatureReader, ThresholdIsASigned64BitInteger) {
  const Case cases[] = {
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"0", "0"},
      {"-3", "-3"},
      {"9223372036854775808", "error: invalid value: integer `9223372036854775808`, expected i64"},
      {"18446744073709551615", "error: invalid value: integer `18446744073709551615`, expected i64"},
      {"-9223372036854775809", "error: invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {"-0", "error: invalid type: floating point `-0.0`, expected i64"},
      {"2.0", "error: invalid type: floating point `2.0`, expected i64"},
      {"1e3", "error: invalid type: floating point `1000.0`, expected i64"},
      {"null", "error: invalid type: null, expected i64"},
      {"true", "error: invalid type: boolean `true`, expected i64"},
      {R"("2")", "error: invalid type: string \"2\", expected i64"},
      {"[2]", "error: invalid type: sequence, expected i64"},
      {"{}", "error: invalid type: map, expected i64"},
      {"+2", "error: expected value"},
      {"01", "error: invalid number"},
  };
  for (const Case& c : cases) {
    std::string body = threshold(c.input);
    std::string got = sig(body);
    if (c.expected.rfind("error: ", 0) == 0) {
      // Positioned right after the value, before an array or object, and just after the byte found
      // wrong for the syntax failures ("+" begins no value; "0" may not be followed by a digit).
      std::size_t at = body.find("\"threshold\":") + 12;
      // For example, null ends at column 49 + 4 = 53. "[2]" fails at 49, before its bracket is
      // read. +2 fails at 50 on the plus, and 01 at 51 on the digit after the zero.
      at += c.input[0] == '[' || c.input[0] == '{' ? 0
            : c.input[0] == '+'                    ? 1
            : c.input[0] == '0'                    ? 2
                                                   : c.input.size();
      EXPECT_EQ(got, c.expected + " at line 2 column " + std::to_string(at)) << c.input;
    } else {
      // A valid threshold is written back as a plain integer inside the otherwise empty Multisig.
      EXPECT_EQ(got, R"({"Multisig":{"pub_key":{"signers":{},"threshold":)" + c.expected + R"(},"signatures":[]}})")
          << c.input;
    }
  }
}

// An unknown scheme name fails right after its key, before the colon: column 10 for
// {"ed25519":{}}. The expected-names list is the same for bare names and keys. Names are
// case-sensitive, and a space inside the quotes counts.
TEST(SignatureReader, Failures) {
  // Closes the Multisig record after pub_key, so those rows stay complete apart from the part
  // meant to fail.
  const std::string tail = R"(,"signatures":[]}})";
  // In the recursion row the prefix up to the first bracket is 39 bytes, so column 162 is the
  // 123rd bracket. With the message array and the signature, Multisig, pub_key and signers
  // objects, that is the 128th level, the same depth at which the InputMap rows fail.
  const Case cases[] = {
      // Not an object: a bare name fails without a position of its own and takes the one after
      // the enclosing array's "]".
      {R"("Passkey")", "error: invalid type: unit variant, expected newtype variant at line 3 column 1"},
      {R"("Multisig")", "error: invalid type: unit variant, expected newtype variant at line 3 column 1"},
      {R"("ed25519")", "error: unknown variant `ed25519`, expected one of `Ed25519`, `Passkey`, `Multisig` at line 2 column 9"},
      {"null", "error: expected value at line 2 column 1"},
      {"5", "error: expected value at line 2 column 1"},
      {"[]", "error: expected value at line 2 column 1"},
      {R"([{"Ed25519":["k","s"]}])", "error: expected value at line 2 column 1"},
      // The scheme key.
      {"{}", "error: expected value at line 2 column 2"},
      {R"({"ed25519":{}})", "error: unknown variant `ed25519`, expected one of `Ed25519`, `Passkey`, `Multisig` at line 2 column 10"},
      {R"({"ED25519":{}})", "error: unknown variant `ED25519`, expected one of `Ed25519`, `Passkey`, `Multisig` at line 2 column 10"},
      {R"({" Ed25519":{}})", "error: unknown variant ` Ed25519`, expected one of `Ed25519`, `Passkey`, `Multisig` at line 2 column 11"},
      {R"({1:{}})", "error: invalid type: integer `1`, expected variant identifier at line 2 column 2"},
      {R"({"Ed25519" ["k","s"]})", "error: expected `:` at line 2 column 12"},
      // Exactly one key: whatever follows the record but "}" fails before that byte.
      {kEd.substr(0, kEd.size() - 1) + R"(,"Passkey":{}})", "error: expected value at line 2 column 42"},
      {kEd.substr(0, kEd.size() - 1) + R"(,})", "error: expected value at line 2 column 42"},
      {kEd.substr(0, kEd.size() - 1) + R"(  x})", "error: expected value at line 2 column 44"},
      {kEd.substr(0, kEd.size() - 1), "error: expected value at line 3 column 0"},
      // The scheme records.
      {R"({"Ed25519":null})", "error: invalid type: null, expected struct Ed25519Scheme at line 2 column 15"},
      {R"({"Ed25519":"k"})", "error: invalid type: string \"k\", expected struct Ed25519Scheme at line 2 column 14"},
      {R"({"Ed25519":{"pub_key":"k"}})", "error: missing field `signature` at line 2 column 26"},
      {R"({"Ed25519":{"pub_key":"k","pub_key":"k"}})", "error: duplicate field `pub_key` at line 2 column 35"},
      {R"({"Ed25519":{"pub_key":"k","signature":5}})", "error: invalid type: integer `5`, expected a string at line 2 column 39"},
      {R"({"Ed25519":["k"]})", "error: invalid length 1, expected struct Ed25519Scheme with 2 elements at line 2 column 16"},
      {R"({"Ed25519":["k","s","t"]})", "error: trailing characters at line 2 column 21"},
      {R"({"Passkey":{}})", "error: missing field `authenticator_data` at line 2 column 13"},
      {R"({"Passkey":["a","c","p"]})", "error: invalid length 3, expected struct PasskeyScheme with 4 elements at line 2 column 24"},
      {R"({"Passkey":7})", "error: invalid type: integer `7`, expected struct PasskeyScheme at line 2 column 12"},
      {R"({"Multisig":{}})", "error: missing field `pub_key` at line 2 column 14"},
      {R"({"Multisig":true})", "error: invalid type: boolean `true`, expected struct MultisigScheme at line 2 column 16"},
      {R"({"Multisig":[[{},1]]})", "error: invalid length 1, expected struct MultisigScheme with 2 elements at line 2 column 20"},
      {R"({"Multisig":{"pub_key":{}}})", "error: missing field `signers` at line 2 column 25"},
      {R"({"Multisig":{"pub_key":{"signers":{}}}})", "error: missing field `threshold` at line 2 column 37"},
      {R"({"Multisig":{"pub_key":"k")" + tail, "error: invalid type: string \"k\", expected struct MultisigPubKey at line 2 column 26"},
      {R"({"Multisig":{"pub_key":[{}]}})", "error: invalid length 1, expected struct MultisigPubKey with 2 elements at line 2 column 27"},
      {R"({"Multisig":{"pub_key":{"signers":null,"threshold":1})" + tail,
       "error: invalid type: null, expected a map at line 2 column 38"},
      {R"({"Multisig":{"pub_key":{"signers":[],"threshold":1})" + tail,
       "error: invalid type: sequence, expected a map at line 2 column 34"},
      {R"({"Multisig":{"pub_key":{"signers":{"a":[[[[]]]]},"threshold":1},"signatures":null}})",
       "error: invalid type: null, expected a sequence at line 2 column 81"},
      {R"({"Multisig":{"pub_key":[{},1],"signatures":{}}})", "error: invalid type: map, expected a sequence at line 2 column 43"},
      // A member signature fails the whole signature with its own failure.
      {multisig("[{},1]", R"([{"ed25519":{}}])"),
       "error: unknown variant `ed25519`, expected one of `Ed25519`, `Passkey`, `Multisig` at line 2 column 54"},
      {multisig("[{},1]", R"([)" + kEd + R"(,"Passkey"])"),
       "error: invalid type: unit variant, expected newtype variant at line 2 column 98"},
      {multisig("[{},1]", R"([)" + kEd + R"(,"Passkey", null])"),
       "error: invalid type: unit variant, expected newtype variant at line 2 column 99"},
      {multisig("[{},1]", R"([)" + kEd + R"(,null])"), "error: expected value at line 2 column 89"},
      {multisig("[{},1]", R"([)" + kEd + R"(,])"), "error: trailing comma at line 2 column 89"},
      {multisig("[{},1]", R"([)" + kEd + kEd + R"(])"), "error: expected `,` or `]` at line 2 column 88"},
      // Values under unknown keys take no nesting levels; a signer value does.
      {multisig(R"({"signers":{"x":)" + std::string(200, '[') + std::string(200, ']') + R"(},"threshold":1})", "[]"),
       "error: recursion limit exceeded at line 2 column 162"},
      {R"({"Ed25519")", "error: expected `:` at line 3 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(sig(c.input), c.expected) << c.input;
}

TEST(SignatureReader, EndOfInputInsideASignature) {
  auto read = [](const std::string& body) {
    auto r = json::read_body(body, [](json::Reader& r) { return BaseSignedMessage::deserialize(r); });
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  const std::string payload = R"({"payload":[[{}],"",""],"signature":)";
  // The 36-byte prefix ends at the colon, so no byte of the signature was read and the column is
  // 36.
  EXPECT_EQ(read(payload), "EOF while parsing a value at line 1 column 36");
  EXPECT_EQ(read(payload + "{"), "EOF while parsing a value at line 1 column 37");
  // Once the scheme key is read, the failure speaks of an object; column 46 is the key's closing
  // quote.
  EXPECT_EQ(read(payload + R"({"Ed25519")"), "EOF while parsing an object at line 1 column 46");
  // The scheme record is complete, but the signature object still needs its "}". Column 56 is the
  // "]" of ["k","s"], and the next line shows a trailing space being read as well.
  EXPECT_EQ(read(payload + R"({"Ed25519":["k","s"])"), "EOF while parsing an object at line 1 column 56");
  EXPECT_EQ(read(payload + R"({"Ed25519":["k","s"] )"), "EOF while parsing an object at line 1 column 57");
}

// The indented writer nests each record two spaces deeper, writes an empty signers map as {} on
// one line, and keeps the threshold an integer even at the signed 64-bit minimum.
TEST(SignatureWriter, IndentedLayout) {
  MultisigScheme m;
  // Written as -9223372036854775807 - 1 because 9223372036854775808 does not fit a signed 64-bit
  // literal, so negating it would not give this minimum.
  m.pub_key.threshold = -9223372036854775807 - 1;
  // A Signature wraps one scheme record; here the Multisig holds a single Ed25519 member.
  m.signatures.push_back(Signature{Ed25519Scheme{"k", "s"}});
  json::Writer w;
  Signature{std::move(m)}.serialize(w);
  EXPECT_EQ(w.take(),
            "{\n  \"Multisig\": {\n    \"pub_key\": {\n      \"signers\": {},\n      \"threshold\": -9223372036854775808\n"
            "    },\n    \"signatures\": [\n      {\n        \"Ed25519\": {\n          \"pub_key\": \"k\",\n"
            "          \"signature\": \"s\"\n        }\n      }\n    ]\n  }\n}");
}

}  // namespace
}  // namespace corvane::client
