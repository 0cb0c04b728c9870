/* A module without an entry point. */
__attribute__((visibility("default"))) int kvo_noentry_value(void)
{
    return 1;
}
