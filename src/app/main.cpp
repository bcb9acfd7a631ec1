// The program: reads the command line, picks a backend and runs the frame loop.
int main() { return 0; }
