// JSON as qgf writes it, one object a line (the records of --log, the objects of info
// --json), and reads it back (a log's records given to --files-from). The texts qgf puts
// into JSON are names and messages as it shows them, which hold no control character and
// only valid UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>

// `text` as a JSON string, in quotes: '"' and '\' escaped, and any control character that
// is left as \u00XX.
std::string JsonString(std::string_view text);

// A member of an object as qgf reads it: a string (decoded), or any other scalar (a
// number, true, false, null) as its text.
struct JsonScalar {
    bool isString = false;
    std::string text;
};

// The members of the JSON object that is the whole of `line`, white space around it
// allowed; false when it is none, or holds an array or an object inside.
bool ReadFlatJsonObject(std::string_view line, std::map<std::string, JsonScalar>& members);
