// gdfconv: converts GDF pictures. Filled in with the converter.
int main() { return 0; }
