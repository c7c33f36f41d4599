Hello

World
Café au lait €5
line with CRLF

last line without LF