/* A weston module for the tests: a seat with a keyboard and a pointer on a compositor
 * that has none of its own (the headless back end), whose input comes as lines from a
 * FIFO, and a report of the desktop's windows as the compositor knows them. Through it a
 * test types, clicks and reads titles and sizes as a person at a Wayland desktop would:
 * every event goes through the compositor to the focused client.
 *
 * weston --backend=headless-backend.so --modules=/path/to/aq_weston_input.so
 * with AQ_WESTON_INPUT naming the FIFO, and AQ_WESTON_KEY_HOLD_MS how long a combination's
 * keys are held (100 ms unless set; a slower client needs longer). Its lines:
 *   key NAME        press and release a key: a letter, a digit, Return, space, Escape,
 *                   F1-F12, Tab, with modifiers before it (alt+f, ctrl+shift+s)
 *   type TEXT       type the text (letters, digits, / . - _ and spaces)
 *   move X Y        move the pointer to (X, Y) of the desktop
 *   click [BUTTON]  press and release a button: left (the default), right, middle
 *   press [BUTTON], release [BUTTON]   the same, one at a time (a drag between them)
 *   report PATH     write one line a window to PATH: x, y, width, height of its window
 *                   geometry, 1 where it has the keyboard focus and 0 elsewhere, then its
 *                   title, separated by tabs (written whole, by rename)
 *
 * The functions of libweston that a back end uses to feed its seats are exported by
 * libweston 10 but declared in a header it does not install; their declarations follow. */
#include <errno.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec,
                      const char* seat_name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
int weston_seat_init_pointer(struct weston_seat* seat);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x,
                            double y);
void notify_pointer_frame(struct weston_seat* seat);

struct test_input {
    struct weston_compositor* compositor;
    struct weston_seat seat;
    struct wl_event_source* source;
    struct wl_event_source* timer;
    struct wl_listener destroy;
    int fd;
    char line[4096];
    size_t length;
    /* The keys of a combination, released a moment after they were pressed, as a hand
     * releases them: a client that opens a menu takes the key press's serial for its
     * grab, which the compositor refuses once a later key event has come. Later lines
     * wait until then. */
    uint32_t held[8];
    size_t held_count;
    int hold_ms;  // AQ_WESTON_KEY_HOLD_MS, 100 unless set
};

static void process_lines(struct test_input* input);

static void now(struct weston_compositor* compositor, struct timespec* time) {
    weston_compositor_get_time(time);
    (void)compositor;
}

static void send_key(struct test_input* input, uint32_t key, bool pressed) {
    struct timespec time;
    now(input->compositor, &time);
    notify_key(&input->seat, &time, key,
               pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
               STATE_UPDATE_AUTOMATIC);
}

/* The key of a character on a US keyboard, and whether it needs shift; 0 for none. */
static uint32_t key_of_char(char c, bool* shift) {
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint32_t starts[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
    *shift = false;
    if (c >= 'A' && c <= 'Z') {
        *shift = true;
        c = (char)(c - 'A' + 'a');
    }
    for (size_t row = 0; row < 4; ++row) {
        const char* at = strchr(rows[row], c);
        if (c != '\0' && at != NULL)
            return starts[row] + (uint32_t)(at - rows[row]);
    }
    switch (c) {
        case '/':
            return KEY_SLASH;
        case '.':
            return KEY_DOT;
        case '-':
            return KEY_MINUS;
        case '_':
            *shift = true;
            return KEY_MINUS;
        case ' ':
            return KEY_SPACE;
        default:
            return 0;
    }
}

static uint32_t key_of_name(const char* name, bool* shift) {
    static const struct {
        const char* name;
        uint32_t key;
    } named[] = {
        {"Return", KEY_ENTER},
        {"space", KEY_SPACE},
        {"Escape", KEY_ESC},
        {"Tab", KEY_TAB},
        {"BackSpace", KEY_BACKSPACE},
        {"F1", KEY_F1},
        {"F2", KEY_F2},
        {"F3", KEY_F3},
        {"F4", KEY_F4},
        {"F5", KEY_F5},
        {"F6", KEY_F6},
        {"F7", KEY_F7},
        {"F8", KEY_F8},
        {"F9", KEY_F9},
        {"F10", KEY_F10},
        {"F11", KEY_F11},
        {"F12", KEY_F12},
    };
    for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) {
        if (strcmp(name, named[i].name) == 0) {
            *shift = false;
            return named[i].key;
        }
    }
    return strlen(name) == 1 ? key_of_char(name[0], shift) : 0;
}

static void press_combination(struct test_input* input, char* combination) {
    uint32_t held[4];
    size_t count = 0;
    char* part = combination;
    char* plus;
    while ((plus = strchr(part, '+')) != NULL && plus[1] != '\0' && count < 4) {
        *plus = '\0';
        if (strcmp(part, "alt") == 0)
            held[count++] = KEY_LEFTALT;
        else if (strcmp(part, "ctrl") == 0)
            held[count++] = KEY_LEFTCTRL;
        else if (strcmp(part, "shift") == 0)
            held[count++] = KEY_LEFTSHIFT;
        else
            weston_log("aq test input: no modifier %s\n", part);
        part = plus + 1;
    }
    bool shift;
    const uint32_t key = key_of_name(part, &shift);
    if (key == 0) {
        weston_log("aq test input: no key %s\n", part);
        return;
    }
    if (shift)
        held[count < 4 ? count++ : 3] = KEY_LEFTSHIFT;
    for (size_t i = 0; i < count; ++i)
        send_key(input, held[i], true);
    send_key(input, key, true);
    input->held[0] = key;
    for (size_t i = 0; i < count; ++i)
        input->held[1 + i] = held[count - 1 - i];
    input->held_count = 1 + count;
    wl_event_source_timer_update(input->timer, input->hold_ms);
}

static int on_release_time(void* data) {
    struct test_input* input = data;
    for (size_t i = 0; i < input->held_count; ++i)
        send_key(input, input->held[i], false);
    input->held_count = 0;
    process_lines(input);
    return 0;
}

static void type_text(struct test_input* input, const char* text) {
    for (; *text != '\0'; ++text) {
        bool shift;
        const uint32_t key = key_of_char(*text, &shift);
        if (key == 0) {
            weston_log("aq test input: cannot type '%c'\n", *text);
            continue;
        }
        if (shift)
            send_key(input, KEY_LEFTSHIFT, true);
        send_key(input, key, true);
        send_key(input, key, false);
        if (shift)
            send_key(input, KEY_LEFTSHIFT, false);
    }
}

static int32_t button_of_name(const char* name) {
    if (name != NULL && strcmp(name, "right") == 0)
        return BTN_RIGHT;
    if (name != NULL && strcmp(name, "middle") == 0)
        return BTN_MIDDLE;
    return BTN_LEFT;
}

static void send_button(struct test_input* input, const char* name, bool pressed) {
    struct timespec time;
    now(input->compositor, &time);
    notify_button(&input->seat, &time, button_of_name(name),
                  pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    notify_pointer_frame(&input->seat);
}

static void report(struct test_input* input, const char* path) {
    char part[4200];
    snprintf(part, sizeof part, "%s.part", path);
    FILE* file = fopen(part, "w");
    if (file == NULL) {
        weston_log("aq test input: cannot write %s\n", part);
        return;
    }
    struct weston_keyboard* keyboard = weston_seat_get_keyboard(&input->seat);
    struct weston_view* view;
    wl_list_for_each(view, &input->compositor->view_list, link) {
        if (!weston_surface_is_desktop_surface(view->surface))
            continue;
        struct weston_desktop_surface* desktop = weston_surface_get_desktop_surface(view->surface);
        const struct weston_geometry geometry = weston_desktop_surface_get_geometry(desktop);
        const char* title = weston_desktop_surface_get_title(desktop);
        const bool focused = keyboard != NULL && keyboard->focus == view->surface;
        fprintf(file, "%d\t%d\t%d\t%d\t%d\t%s\n", (int)view->geometry.x + geometry.x,
                (int)view->geometry.y + geometry.y, geometry.width, geometry.height,
                focused ? 1 : 0, title != NULL ? title : "");
    }
    fclose(file);
    rename(part, path);
}

static void run_line(struct test_input* input, char* line) {
    char* argument = strchr(line, ' ');
    if (argument != NULL)
        *argument++ = '\0';
    if (strcmp(line, "key") == 0 && argument != NULL) {
        press_combination(input, argument);
    } else if (strcmp(line, "type") == 0 && argument != NULL) {
        type_text(input, argument);
    } else if (strcmp(line, "move") == 0 && argument != NULL) {
        double x = 0, y = 0;
        if (sscanf(argument, "%lf %lf", &x, &y) == 2) {
            struct timespec time;
            now(input->compositor, &time);
            notify_motion_absolute(&input->seat, &time, x, y);
            notify_pointer_frame(&input->seat);
        }
    } else if (strcmp(line, "click") == 0) {
        send_button(input, argument, true);
        send_button(input, argument, false);
    } else if (strcmp(line, "press") == 0) {
        send_button(input, argument, true);
    } else if (strcmp(line, "release") == 0) {
        send_button(input, argument, false);
    } else if (strcmp(line, "report") == 0 && argument != NULL) {
        report(input, argument);
    } else if (line[0] != '\0') {
        weston_log("aq test input: unknown command %s\n", line);
    }
}

/* Runs the whole lines that have come, until a combination holds its keys. */
static void process_lines(struct test_input* input) {
    char* end;
    while (input->held_count == 0 && (end = strchr(input->line, '\n')) != NULL) {
        *end = '\0';
        run_line(input, input->line);
        const size_t rest = input->length - (size_t)(end + 1 - input->line);
        memmove(input->line, end + 1, rest + 1);
        input->length = rest;
    }
    if (input->length == sizeof input->line - 1 && strchr(input->line, '\n') == NULL)
        input->length = 0; /* a line longer than any command: dropped */
    input->line[input->length] = '\0';
    /* Read on while there is room; a full buffer waits for the lines it holds. */
    wl_event_source_fd_update(input->source,
                              input->length < sizeof input->line - 1 ? WL_EVENT_READABLE : 0);
}

static int on_readable(int fd, uint32_t mask, void* data) {
    struct test_input* input = data;
    (void)mask;
    while (input->length < sizeof input->line - 1) {
        const ssize_t got =
            read(fd, input->line + input->length, sizeof input->line - 1 - input->length);
        if (got <= 0)
            break;
        input->length += (size_t)got;
        input->line[input->length] = '\0';
    }
    process_lines(input);
    return 0;
}

static void on_destroy(struct wl_listener* listener, void* data) {
    struct test_input* input = wl_container_of(listener, input, destroy);
    (void)data;
    wl_event_source_remove(input->timer);
    wl_event_source_remove(input->source);
    close(input->fd);
    weston_seat_release(&input->seat);
    free(input);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    (void)argc;
    (void)argv;
    const char* path = getenv("AQ_WESTON_INPUT");
    if (path == NULL) {
        weston_log("aq test input: AQ_WESTON_INPUT names no FIFO\n");
        return -1;
    }
    struct test_input* input = calloc(1, sizeof *input);
    if (input == NULL)
        return -1;
    /* Read and write, so that a writer that closes leaves no end of file behind. */
    input->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (input->fd < 0) {
        weston_log("aq test input: cannot open %s: %s\n", path, strerror(errno));
        free(input);
        return -1;
    }
    input->compositor = compositor;
    const char* hold = getenv("AQ_WESTON_KEY_HOLD_MS");
    input->hold_ms = hold != NULL && atoi(hold) > 0 ? atoi(hold) : 100;
    weston_seat_init(&input->seat, compositor, "aq-test");
    weston_seat_init_pointer(&input->seat);
    weston_seat_init_keyboard(&input->seat, NULL);
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    input->source = wl_event_loop_add_fd(loop, input->fd, WL_EVENT_READABLE, on_readable, input);
    input->timer = wl_event_loop_add_timer(loop, on_release_time, input);
    input->destroy.notify = on_destroy;
    wl_signal_add(&compositor->destroy_signal, &input->destroy);
    weston_log("aq test input: seat aq-test reads %s\n", path);
    return 0;
}
