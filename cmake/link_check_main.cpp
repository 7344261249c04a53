// The program of a layer's link check: it runs nothing; linking it with every object of one layer and
// only the layers below proves that no call runs upward.
int main() { return 0; }
