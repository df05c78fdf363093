// Ids and names placed into request paths: each is escaped as one path segment, so that text
// from a reply or a caller ("a/b", "x?y", "#", "..") can only ever name that one segment.
#pragma once

#include <string>
#include <string_view>

namespace VRPathSegment {

// Letters, digits, "-", ".", "_" and "~" stay (a numeric id is unchanged); every other byte is
// percent-escaped; a segment of only "." or ".." has its dots escaped too, so that no URL
// normalisation takes it for a step up or a step in place.
std::string escaped(std::string_view text);

// The path of one discussion (a conversation or a forum thread) followed by `rest`.
inline std::string discussionPath(std::string_view discussionId, const char* rest)
{
    return "discussions/" + escaped(discussionId) + rest;
}

} // namespace VRPathSegment
