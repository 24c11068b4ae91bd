/* A pointer for a headless compositor, which has none of its own: under a
 * wlroots compositor a virtual pointer device (wlr virtual pointer
 * protocol), under KWin its fake input (which KWin offers only to a program
 * that a desktop file of the user's grants it), that moves where it is told.
 * The device stays for as long as the program runs, since removing it makes
 * the focused window see the pointer leave.
 *
 *   virtual_pointer WIDTH HEIGHT COMMANDS ACKS
 *
 * WIDTH x HEIGHT is the layout the positions are in. COMMANDS is a file
 * (a FIFO) read line by line:
 *   move X Y       the pointer jumps to (X, Y)
 *   key CODE       presses and releases the key of evdev code CODE (1 is
 *                  Escape, 28 Enter); KWin only
 *   sleep MS       waits before the next command
 *   sync TOKEN     waits until the compositor has seen everything so far,
 *                  then appends TOKEN and a newline to the file ACKS
 * Prints "ready" once the device exists. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#ifdef HAVE_KDE_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;
#ifdef HAVE_KDE_FAKE_INPUT
static struct org_kde_kwin_fake_input *fake_input;
#endif

static void global_added(void *data, struct wl_registry *registry, uint32_t name,
                         const char *interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
#ifdef HAVE_KDE_FAKE_INPUT
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                      version < 4 ? version : 4);
#endif
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static void sleep_ms(unsigned ms) {
    struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT COMMANDS ACKS\n");
        return 2;
    }
    const unsigned width = (unsigned)atoi(argv[1]);
    const unsigned height = (unsigned)atoi(argv[2]);
    /* Opened for reading and writing, so that a writer closing the FIFO is
     * no end of input. */
    const int fd = open(argv[3], O_RDWR);
    FILE *commands = fd >= 0 ? fdopen(fd, "r") : NULL;
    if (!commands) {
        perror(argv[3]);
        return 1;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    struct zwlr_virtual_pointer_v1 *pointer = NULL;
    if (manager) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
#ifdef HAVE_KDE_FAKE_INPUT
    } else if (fake_input) {
        org_kde_kwin_fake_input_authenticate(fake_input, "deskhunt tests", "moves the pointer in a test");
#endif
    } else {
        fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, commands)) {
        unsigned x = 0, y = 0, ms = 0;
        char token[128];
        unsigned code = 0;
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            if (pointer) {
                zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
                zwlr_virtual_pointer_v1_frame(pointer);
#ifdef HAVE_KDE_FAKE_INPUT
            } else {
                org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int((int)x),
                                                                wl_fixed_from_int((int)y));
#endif
            }
            wl_display_flush(display);
#ifdef HAVE_KDE_FAKE_INPUT
        } else if (sscanf(line, "key %u", &code) == 1 && fake_input) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, 1);
            wl_display_roundtrip(display);
            sleep_ms(30);
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, 0);
            wl_display_flush(display);
#endif
        } else if (sscanf(line, "sleep %u", &ms) == 1) {
            sleep_ms(ms);
        } else if (sscanf(line, "sync %127s", token) == 1) {
            if (wl_display_roundtrip(display) < 0) break;
            FILE *acks = fopen(argv[4], "a");
            if (acks) {
                fprintf(acks, "%s\n", token);
                fclose(acks);
            }
        } else {
            fprintf(stderr, "virtual_pointer: unknown command: %s", line);
        }
        if (wl_display_get_error(display)) break;
    }
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
