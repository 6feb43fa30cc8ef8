// Credentials out of what the server keeps: a refused body is stored for
// diagnosis, never with a password or a content secret in it.
#pragma once

#include <string>
#include <string_view>

namespace cp::server {

// What a removed credential's value is replaced with (needs no escaping in a
// URL-encoded form or in a JSON string).
inline constexpr std::string_view kRemovedMarker = "*removed*";

// The URL-encoded body with every credential replaced by the marker:
//  - the value of every field whose name contains "password" (any case),
//    whatever encoding the value has (typed, Base64 once or twice), or the
//    whole part when it has no '=' (an escaped one would hide the value);
//  - in any field's text, the value of a JSON member named "secret" or
//    containing "password" (a record's content secret);
//  - anywhere else in the body, the passwords above in the encodings the
//    player sends (as sent, decoded from Base64 once or twice, and the plain
//    text's Base64 once or twice), when at least 4 bytes long.
// Parts that hold none are kept byte for byte. A body that does not decode
// as a form is scrubbed part by part all the same.
std::string ScrubCredentials(std::string_view body);

}  // namespace cp::server
