// What a program on the console platform can say about its message lines: which file
// they concern, and what the last one said.
#pragma once

// Names the file the following messages are about; each line then begins with the name,
// once, and carries the box's text without its caption, which only a window needs. A box
// text that itself begins with the name (the decoder's "NAME: libpng warning: ..." lines)
// says it once: the name is not repeated, and the text's further lines follow on the same
// line after "; ". `openedAs`, when given, is the path under which the file was opened
// where it differs from the subject (standard input through a temporary file), which the
// texts then name in its place. None or empty: lines carry no name, but the caption. The
// texts are copied. Control characters in the name, as in every message, are shown
// escaped (platform/console/visible_text.h).
void SetMessageSubject(const char* subject, const char* openedAs = nullptr);

// The text of the last message shown since ForgetLastMessage, on one line and escaped as
// it was shown, without its caption or the subject's name; empty when there was none.
const char* LastMessageText();
void ForgetLastMessage();
