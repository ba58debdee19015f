// The program of a link check: a library linked whole, with only the libraries it uses and
// a platform, links only when it calls nothing above itself.
int main() {
    return 0;
}
