/* A host of the Orbisk SDK in plain C, with orbisk/plugin_abi.h alone: it
 * opens the strategy plug-in Drovik, hands it a table of this host's
 * functions and calls two of its entry points.
 *
 *   example_c_host PLUGIN_DIR
 *
 * Prints the stake of level 2 at base unit 1 and the success percentage of
 * (1, 100, 50, 100) over the plug-in's 10,000 simulated runs. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <dlfcn.h>

#include "orbisk/plugin_abi.h"

/* ---- the reply this host hands to the plug-in: text kept, kind noted ---- */
struct reply_text {
  /* Room for 4095 bytes of text and the terminator. */
  char text[4096];
  /* set_value leaves this field alone, so a reply must start zeroed for 0 to mean a value. */
  int kind; /* 0: a value */
};

/* Texts arrive as a pointer and a length, so the terminator is added here. A text of 5000 bytes
   keeps its first 4095, with the terminator in text[4095]. */
static void keep_text(struct reply_text* r, const char* s, size_t len) {
  if (len >= sizeof r->text) len = sizeof r->text - 1;
  memcpy(r->text, s, len);
  r->text[len] = '\0';
}
/* The plug-in passes back the orbisk_reply it was given; its opaque member is the reply_text that
   call() or main() set there. */
static void set_value(orbisk_reply* self, const char* json, size_t len) {
  keep_text(self->opaque, json, len);
}
static void set_error(orbisk_reply* self, int kind, const char* message, size_t len) {
  ((struct reply_text*)self->opaque)->kind = kind;
  keep_text(self->opaque, message, len);
}

/* Reports a failure both ways: the message goes into the reply, the code is returned. A null reply
   loses only the message. */
static int fail(orbisk_reply* reply, const char* message) {
  if (reply) reply->set_error(reply, ORBISK_ERROR_HOST, message, strlen(message));
  return ORBISK_FAILED;
}

/* ---- the host's functions: what a simulation needs, the rest refused ---- */
static int orbisk_call(void* state, const char* op, const char* args, const char* kwargs, orbisk_reply* reply) {
  (void)state, (void)args, (void)kwargs;
  if (strcmp(op, ORBISK_OP_GET_BASE_UNITS) == 0) {
    /* The length counts the bytes of the JSON text without its terminator, so it must change along
       with the text. */
    reply->set_value(reply, "[0.5,1,2,5]", 11);
    return ORBISK_OK;
  }
  return fail(reply, "this example host plays no live run");
}
static int max_bets(void* state, const char* casino, const char* table, double* limits, size_t capacity,
                    size_t* count, orbisk_reply* error) {
  static const double table_limits[6] = {1000, 2000, 3000, 4000, 5000, 10000};
  size_t i;
  (void)state, (void)casino, (void)table, (void)error;
  /* The second condition keeps the copy within a caller's array of fewer than six elements. */
  for (i = 0; i < 6 && i < capacity; ++i) limits[i] = table_limits[i];
  *count = 6;
  return ORBISK_OK;
}
/* This host never calls srand, so rand starts from its default seed and the draws can repeat from
   one execution to the next. */
static int spin_wheel(void* state, int64_t* outcome, orbisk_reply* error) {
  (void)state, (void)error;
  *outcome = rand() % 37; /* an example's wheel, not a fair one */
  return ORBISK_OK;
}
/* Fails without writing *graph, so no handle ever comes from this host. */
static int live_graph_new(void* state, const char* args, orbisk_handle** graph, orbisk_reply* error) {
  (void)state, (void)args, (void)graph;
  return fail(error, "this example host has no graph window");
}
static int graph_call(void* state, orbisk_handle* graph, const char* op, const char* args, orbisk_reply* reply) {
  (void)state, (void)graph, (void)op, (void)args;
  return fail(reply, "this example host has no graph window");
}
/* Has nothing to free, since live_graph_new makes no graph. */
static void graph_release(void* state, orbisk_handle* graph) { (void)state, (void)graph; }
static int screen_size(void* state, orbisk_reply* reply) {
  (void)state;
  reply->set_value(reply, "[1920,1080]", 11);
  return ORBISK_OK;
}
/* The clock stands still: every call gives the same second, and sleep_for does not advance it. */
static int now(void* state, double* seconds, orbisk_reply* error) {
  (void)state, (void)error;
  *seconds = 1.7e9;
  return ORBISK_OK;
}
static int sleep_for(void* state, double seconds, orbisk_reply* error) {
  (void)state, (void)seconds, (void)error;
  return ORBISK_OK;
}
static int today(void* state, int* year, int* month, int* day, orbisk_reply* error) {
  (void)state, (void)error;
  *year = 2026, *month = 1, *day = 1;
  return ORBISK_OK;
}
/* The remainder lies in 0..n-1; n must not be 0, as the division would be undefined. */
static int random_below(void* state, uint64_t n, uint64_t* out, orbisk_reply* error) {
  (void)state, (void)error;
  *out = (uint64_t)rand() % n;
  return ORBISK_OK;
}
static int bundle_dir(void* state, orbisk_reply* reply) {
  (void)state;
  reply->set_value(reply, "null", 4);
  return ORBISK_OK;
}

/* Calls one entry point with its arguments as JSON text and prints the reply. Returns 0 or 1, so
   that main can combine the results into its exit status. */
static int call(orbisk_plugin* plugin, const char* name, const char* args) {
  /* A fresh reply for each call, so that no text or kind is left over from an earlier one. */
  struct reply_text r = {{0}, 0};
  orbisk_reply reply = {&r, set_value, set_error};
  if (plugin->call(plugin->state, name, args, "[]", &reply) != ORBISK_OK) {
    fprintf(stderr, "%s failed (kind %d): %s\n", name, r.kind, r.text);
    return 1;
  }
  printf("%s%s = %s\n", name, args, r.text);
  return 0;
}

int main(int argc, char** argv) {
  char path[4096];
  void* library;
  orbisk_plugin_load_fn load;
  orbisk_host host;
  orbisk_plugin plugin;
  struct reply_text r = {{0}, 0};
  orbisk_reply error = {&r, set_value, set_error};
  int failed;

  if (argc != 2) {
    fprintf(stderr, "usage: example_c_host PLUGIN_DIR\n");
    return 2;
  }
  snprintf(path, sizeof path, "%s/libDrovik.so", argv[1]);
  /* RTLD_NOW makes an unresolved function fail here, with a message from dlerror, and not in the
     middle of a later call. */
  library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "cannot open %s: %s\n", path, dlerror());
    return 1;
  }
  *(void**)(&load) = dlsym(library, ORBISK_PLUGIN_ENTRY);
  if (!load) {
    fprintf(stderr, "%s has no %s\n", path, ORBISK_PLUGIN_ENTRY);
    return 1;
  }

  memset(&host, 0, sizeof host); /* members this host does not offer stay null */
  host.sdk_version = ORBISK_SDK_VERSION;
  host.size = sizeof host;
  host.modules = ORBISK_MODULE_ORBISK | ORBISK_MODULE_CLOCK | ORBISK_MODULE_CALENDAR | ORBISK_MODULE_PERCENTAGES |
                 ORBISK_MODULE_LIVE_GRAPH | ORBISK_MODULE_SCREEN | ORBISK_MODULE_RANDOM;
  host.orbisk_call = orbisk_call;
  host.max_bets = max_bets;
  host.spin_wheel = spin_wheel;
  host.live_graph_new = live_graph_new;
  host.graph_call = graph_call;
  host.graph_release = graph_release;
  host.screen_size = screen_size;
  host.now = now;
  host.sleep = sleep_for;
  host.today = today;
  host.random_below = random_below;
  host.bundle_dir = bundle_dir;
  /* Set before load, which receives the plugin struct of this size to fill. */
  host.plugin_size = sizeof plugin;

  /* host and plugin are locals of main and outlive the unload below, so pointers to them stay
     valid while the plug-in is in use. */
  memset(&plugin, 0, sizeof plugin);
  if (load(&host, &plugin, &error) != ORBISK_OK) {
    fprintf(stderr, "Drovik refused to load (kind %d): %s\n", r.kind, r.text);
    return 1;
  }
  failed = call(&plugin, "bet_amount_per_level", "[1,2]");
  /* The |= runs this call even when the first one failed, and keeps that failure in the exit
     status. */
  failed |= call(&plugin, "Drovik_Percentage", "[1,100,50,100,true]");
  /* Must come before dlclose, which may unmap the code that unload points to. */
  plugin.unload(plugin.state);
  dlclose(library);
  return failed;
}
