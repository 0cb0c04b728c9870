// What the suites change of the binding: the two folders the forwarding
// library is looked for in (the program's "Frameworks" folder and the
// system-wide one).
#ifndef KIV_API_MACHOGLUE_INTERNAL_H
#define KIV_API_MACHOGLUE_INTERNAL_H

void machoglue_setfolders(const char *appdir, const char *sysdir);

#endif
