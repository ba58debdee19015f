// What a program on the console platform can say about its message lines: which file
// they concern, and what the last one said.
#pragma once

// Names the file the following messages are about; each line then begins with the name.
// None or empty: lines carry no name. The text is copied.
void SetMessageSubject(const char* subject);

// The text of the last message shown since ForgetLastMessage, without its caption and
// on one line; empty when there was none.
const char* LastMessageText();
void ForgetLastMessage();
