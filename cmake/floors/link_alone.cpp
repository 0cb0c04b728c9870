// Linked with one library taken whole and the libraries of the floors below
// it: the link is the check, so the program is never run.
int main() { return 0; }
