/*
 * Formats what is known about one image as a single line ending in a line break, either
 * tab-separated text or one JSON object. Both forms take the same header fields, optional chunk
 * facts and outcome, and share the helpers that name colour types, interlace methods, intents and
 * units, so the wording agrees between them. A value that is not known keeps its place, as "-" in
 * text and as null in JSON. The functions hold no state and only build strings; writing the line
 * out is left to the caller.
 */
#include "tools/qgf/info_line.h"

#include <string_view>
#include <vector>

#include "platform/console/visible_text.h"
#include "tools/qgf/json_text.h"

namespace {

// A number without a name here is shown as its digits, so a header with an odd value still gets a
// line: 3 gives "palette", 5 gives "5".
std::string ColourTypeName(uint8_t type) {
    switch (type) {
        case 0:
            return "grey";
        case 2:
            return "RGB";
        case 3:
            return "palette";
        case 4:
            return "grey+alpha";
        case 6:
            return "RGB+alpha";
        default:
            return std::to_string(type);
    }
}

std::string InterlaceName(uint8_t method) {
    switch (method) {
        case 0:
            return "none";
        case 1:
            return "Adam7";
        default:
            return std::to_string(method);
    }
}

// A null name means the intent has none, and its number is shown instead.
std::string IntentText(int intent) {
    const char* name = IntentName(intent);
    return name != nullptr ? name : std::to_string(intent);
}

std::string UnitName(uint8_t unit) {
    return unit == 1 ? "metre" : unit == 0 ? "unknown" : std::to_string(unit);
}

// The facts in their order, each as text, "-" where the file says nothing.
std::vector<std::string> FactTexts(const ChunkFacts* facts) {
    // One slot for each fact, filled in by fixed index. TextLine appends them all, so a text line
    // has 14 fields whatever the file holds: path, five of the header, outcome and these seven.
    std::vector<std::string> texts(7, "-");
    if (facts == nullptr) {
        return texts;
    }
    if (facts->srgbIntent >= 0) {
        texts[0] = IntentText(facts->srgbIntent);
    }
    if (facts->gamma >= 0) {
        texts[1] = ScaledText(facts->gamma);
    }
    if (facts->hasChromaticities) {
        // The "-" has to go first, because the loop appends to the slot.
        texts[2].clear();
        for (int i = 0; i < 8; ++i) {
            texts[2] += (i == 0 ? "" : ",") + ScaledText(facts->chromaticities[i]);
        }
    }
    if (facts->hasIccProfile) {
        texts[3] = VisibleText(facts->iccProfileName);
    }
    if (facts->hasPixelsPerUnit) {
        // For example, 2835 by 2835 with unit 1 gives "2835x2835 per metre".
        texts[4] = std::to_string(facts->pixelsPerUnitX) + "x" +
                   std::to_string(facts->pixelsPerUnitY) + " per " + UnitName(facts->unit);
    }
    if (facts->hasTime) {
        texts[5] = TimeText(*facts);
    }
    if (!facts->textKeys.empty()) {
        texts[6].clear();
        for (const std::string& key : facts->textKeys) {
            texts[6] += (texts[6].empty() ? "" : ", ") + VisibleText(key);
        }
    }
    return texts;
}

// `outcome` goes in as it stands, so it must hold no tab or line break of its own.
std::string TextLine(const std::string& path, const HeaderFields& header, const ChunkFacts* facts,
                     const std::string& outcome) {
    // The path as every message shows it: tabs and line breaks in it, like any other control
    // character, escaped, so that the line keeps its fields.
    std::string line = VisibleText(path);
    if (header.known) {
        line += "\t" + std::to_string(header.width) + "\t" + std::to_string(header.height) + "\t" +
                std::to_string(header.bitDepth) + "\t" + ColourTypeName(header.colourType) + "\t" +
                InterlaceName(header.interlace);
    } else {
        // One "-" for each of the five header fields, so that the outcome stays in the seventh
        // column.
        line += "\t-\t-\t-\t-\t-";
    }
    line += "\t" + outcome;
    for (const std::string& text : FactTexts(facts)) {
        line += "\t" + text;
    }
    return line + "\n";
}

// The comma comes first, so a member can only follow another one; JsonLine opens the object with
// "path" for that reason. `value` must already be JSON: Member("width", "640") gives ,"width":640
// while a string has to pass through JsonString before.
std::string Member(const char* name, const std::string& value) {
    return std::string(",\"") + name + "\":" + value;
}

std::string NumberOrNull(bool known, uint32_t value) {
    return known ? std::to_string(value) : "null";
}

std::string JsonLine(const std::string& path, const HeaderFields& header, const ChunkFacts* facts,
                     bool ok, const std::string& error) {
    const bool known = header.known;
    // The path is made visible before it is quoted, so a reader of the JSON gets the name as
    // messages show it, not its raw bytes.
    std::string line = "{\"path\":" + JsonString(VisibleText(path));
    line += Member("width", NumberOrNull(known, header.width));
    line += Member("height", NumberOrNull(known, header.height));
    line += Member("bit_depth", NumberOrNull(known, header.bitDepth));
    line += Member("colour_type", known ? JsonString(ColourTypeName(header.colourType)) : "null");
    line += Member("interlace", known ? JsonString(InterlaceName(header.interlace)) : "null");
    line += Member("ok", ok ? "true" : "false");
    line += Member("error", ok ? "null" : JsonString(error));
    // Stands in when there are no facts, so the members below need no null check. This relies on
    // the defaults of ChunkFacts meaning "not given": negative numbers for intent and gamma, false
    // flags and no keys.
    const ChunkFacts none;
    const ChunkFacts& f = facts != nullptr ? *facts : none;
    line +=
        Member("srgb_intent", f.srgbIntent >= 0 ? JsonString(IntentText(f.srgbIntent)) : "null");
    // Written without quotes, so ScaledText has to return a valid JSON number.
    line += Member("gamma", f.gamma >= 0 ? ScaledText(f.gamma) : "null");
    std::string chromaticities = "null";
    if (f.hasChromaticities) {
        const char* names[] = {"white", "red", "green", "blue"};
        chromaticities = "{";
        for (int i = 0; i < 4; ++i) {
            // The eight values are x and y pairs in the order of `names`: green, at i = 2, takes
            // elements 4 and 5.
            chromaticities += std::string(i == 0 ? "" : ",") + "\"" + names[i] + "\":[" +
                              ScaledText(f.chromaticities[2 * i]) + "," +
                              ScaledText(f.chromaticities[2 * i + 1]) + "]";
        }
        chromaticities += "}";
    }
    line += Member("chromaticities", chromaticities);
    line +=
        Member("icc_profile", f.hasIccProfile ? JsonString(VisibleText(f.iccProfileName)) : "null");
    line += Member("pixels_per_unit", f.hasPixelsPerUnit
                                          ? "{\"x\":" + std::to_string(f.pixelsPerUnitX) +
                                                ",\"y\":" + std::to_string(f.pixelsPerUnitY) +
                                                ",\"unit\":" + JsonString(UnitName(f.unit)) + "}"
                                          : "null");
    line += Member("time", f.hasTime ? JsonString(TimeText(f)) : "null");
    std::string keys = "[";
    for (const std::string& key : f.textKeys) {
        // A size of 1 means only the bracket is there, so the first key gets no comma. Without
        // keys the member is an empty array, not null.
        keys += (keys.size() == 1 ? "" : ",") + JsonString(VisibleText(key));
    }
    line += Member("text_keys", keys + "]");
    return line + "}\n";
}

}  // namespace

std::string InfoLine(InfoFormat format, const std::string& path, const HeaderFields& header,
                     const ChunkFacts* facts, bool ok, const std::string& error) {
    if (format == InfoFormat::Json) {
        return JsonLine(path, header, facts, ok, error.empty() ? "failed" : error);
    }
    // `ok` decides alone: an error text passed along with a success is not shown in either format.
    return TextLine(path, header, facts, ok ? "ok" : error.empty() ? "failed" : error);
}
