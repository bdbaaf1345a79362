// The floor of bench/startup.sh: a program that does nothing, linked to the same shared
// libraries as zepa, so its start is the loading that zepa cannot avoid.
int main() { return 0; }
