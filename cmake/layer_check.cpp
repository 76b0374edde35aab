// Linked with one layer's whole library and only the layers it declares, so
// that the build fails when the layer calls one above it.
int main()
{
    return 0;
}
