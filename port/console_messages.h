// What a program on the console platform can say about its message lines: which file
// they concern, and what the last one said.
#pragma once

// Names the file the following messages are about; each line then begins with the name.
// None or empty: lines carry no name. The text is copied. Control characters in the name,
// as in every message, are shown escaped (platform/console/visible_text.h).
void SetMessageSubject(const char* subject);

// The text of the last message shown since ForgetLastMessage, without its caption, on one
// line and escaped as it was shown; empty when there was none.
const char* LastMessageText();
void ForgetLastMessage();
