/* A module that needs a function the application does not have. */
void kvo_function_nobody_defines(void);

__attribute__((visibility("default"))) void ext_main(void *r)
{
    (void)r;
    kvo_function_nobody_defines();
}
