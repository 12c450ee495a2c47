/* The C boundary between a host application and its plug-ins.
 *
 * Host and plug-ins may be built by different compilers and standard
 * libraries, so nothing C++ crosses here: C numbers, NUL-terminated UTF-8
 * texts and opaque handles. Values cross as JSON text: a call's positional
 * list ("[1,2]"), its named pairs ("[[\"level\",2]]") and its result.
 *
 * Results and errors come back through an orbisk_reply that the caller owns:
 * the callee calls set_value or set_error once, and the caller copies what
 * it needs before the call returns. Every function returns ORBISK_OK or
 * ORBISK_FAILED; after ORBISK_FAILED the reply holds an error kind (the codes
 * of orbisk::ErrorKind) and a message. No exception ever crosses.
 *
 * Versions. This is the one statement of the policy; the code that applies
 * it says so.
 *  - ORBISK_SDK_VERSION changes only when a member of either table changes
 *    its meaning, its type or its place, or is taken away. A host and a
 *    plug-in work together only when they speak the same version: the
 *    plug-in refuses any other at its load (check_host_version, plugin.h),
 *    so a host need not check a loaded plug-in's own sdk_version.
 *  - Within a version both tables only grow at their end. A plug-in needs
 *    the members of version 1 and refuses a host table smaller than
 *    ORBISK_HOST_SIZE_V1 at its load. It uses a member of orbisk_host added
 *    after version 1 only when the host's `size` holds it, and writes a
 *    member of orbisk_plugin added after version 1 only when the host's
 *    `plugin_size` holds it (ORBISK_TABLE_HOLDS for both).
 *  - Refusals are host errors that give both versions, or both sizes:
 *    "SDK version mismatch: the host speaks version 2, this plug-in version 1".
 *    A table is refused too, naming the member, when a function of version
 *    1 is null that belongs to a module its `modules` claims (bundle_dir
 *    belongs to every table); a member added later may be null: "not
 *    offered".
 */
#ifndef ORBISK_PLUGIN_ABI_H_
#define ORBISK_PLUGIN_ABI_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORBISK_SDK_VERSION 1

#define ORBISK_OK 0
#define ORBISK_FAILED 1

/* What orbisk_host.wheel_spin returns on a failure. */
#define ORBISK_WHEEL_FAILED INT64_MIN

/* Error kind codes, as orbisk::ErrorKind. */
#define ORBISK_ERROR_ARGUMENT 1
#define ORBISK_ERROR_INVALID_VALUE 2
#define ORBISK_ERROR_TYPE 3
#define ORBISK_ERROR_UNSET_VALUE 4
#define ORBISK_ERROR_INDEX 5
#define ORBISK_ERROR_FILE 6
#define ORBISK_ERROR_JSON 7
#define ORBISK_ERROR_HOST 8

typedef struct orbisk_reply orbisk_reply;
struct orbisk_reply {
  void* opaque;
  /* The result, as JSON text of len bytes. */
  void (*set_value)(orbisk_reply* self, const char* json, size_t len);
  /* The failure: a kind code and a message of len bytes. */
  void (*set_error)(orbisk_reply* self, int kind, const char* message, size_t len);
};

/* An object of the host's, such as a live graph window. */
typedef struct orbisk_handle orbisk_handle;

/* Modules and facilities a host may offer, as bits of orbisk_host.modules. */
#define ORBISK_MODULE_ORBISK (1u << 0)      /* the host's main module */
#define ORBISK_MODULE_CLOCK (1u << 1)       /* now, sleep */
#define ORBISK_MODULE_CALENDAR (1u << 2)    /* today */
#define ORBISK_MODULE_PERCENTAGES (1u << 3) /* spin_wheel */
#define ORBISK_MODULE_LIVE_GRAPH (1u << 4)  /* live_graph_new, graph_call */
#define ORBISK_MODULE_SCREEN (1u << 5)      /* screen_size */
#define ORBISK_MODULE_RANDOM (1u << 6)      /* random_below */

/* The names of the host's operations that travel by name: through
 * orbisk_call (module Orbisk) and graph_call (a LiveGraph window). Every
 * side spells them from here. */
#define ORBISK_MODULE_NAME_ORBISK "Orbisk"
#define ORBISK_MODULE_NAME_LIVE_GRAPH "LiveGraph"
#define ORBISK_OP_IS_LIGHT "is_light"
#define ORBISK_OP_MUTE "mute"
#define ORBISK_OP_SPEAK_MESSAGE "speak_message"
#define ORBISK_OP_CAN_I_BET "can_I_bet"
#define ORBISK_OP_BET_TIME_CLOSED "bet_time_closed"
#define ORBISK_OP_RESULT_CHECK "result_check"
#define ORBISK_OP_CLICK_AT "click_at"
#define ORBISK_OP_FIND_BEST_COMBINATION "find_best_combination"
#define ORBISK_OP_CLICK_AT_BASE_UNIT "click_at_base_unit"
#define ORBISK_OP_CLICK_ON_TWELVE "click_on_twelve"
#define ORBISK_OP_CLICK_ON_NUMBER "click_on_number"
#define ORBISK_OP_CLICK_AT_REPEAT "click_at_repeat"
#define ORBISK_OP_CLICK_AT_DOUBLE "click_at_double"
#define ORBISK_OP_FORMAT_TIME "format_time"
#define ORBISK_OP_SAVE_BALANCE "save_balance"
#define ORBISK_OP_SAVE_DATA "save_data"
#define ORBISK_OP_SEND_EMAIL "send_email"
#define ORBISK_OP_GET_BASE_UNITS "get_base_units"
#define ORBISK_GRAPH_OP_UPDATE_GRAPH "update_graph"
#define ORBISK_GRAPH_OP_KEEP_ALIVE "keep_alive"
#define ORBISK_GRAPH_OP_RUN "run"
/* The keyword argument of send_email. */
#define ORBISK_ARG_FROM_ADDR "from_addr"

/* What a host hands to a plug-in when it loads it. Every function takes the
 * host's `state` first. The table and everything it points to stay valid
 * until the plug-in is unloaded. */
typedef struct orbisk_host {
  uint32_t sdk_version; /* ORBISK_SDK_VERSION of the host */
  uint32_t size;        /* sizeof(orbisk_host) as the host knows it */
  void* state;
  uint32_t modules;     /* ORBISK_MODULE_* bits of what the host offers */

  /* An operation of the main module Orbisk by name, with positional
   * arguments (JSON list) and named ones (JSON list of [name, value] pairs);
   * the result goes to reply (null for operations without one). */
  int (*orbisk_call)(void* state, const char* op, const char* args_json, const char* kwargs_json,
                     orbisk_reply* reply);
  /* Orbisk.max_bets(casino, table), casino and table as JSON texts; the
   * limits as C numbers: up to `capacity` go to limits, *count is how many
   * the host has. */
  int (*max_bets)(void* state, const char* casino_json, const char* table_json, double* limits,
                  size_t capacity, size_t* count, orbisk_reply* error);
  /* Percentages.spin_wheel(): one outcome, 0 to 36. */
  int (*spin_wheel)(void* state, int64_t* outcome, orbisk_reply* error);

  /* Live_Graph.LiveGraph(args...): a new graph window in *graph. */
  int (*live_graph_new)(void* state, const char* args_json, orbisk_handle** graph,
                        orbisk_reply* error);
  /* An operation on a graph window: update_graph, keep_alive, run. */
  int (*graph_call)(void* state, orbisk_handle* graph, const char* op, const char* args_json,
                    orbisk_reply* reply);
  /* Releases a graph window the plug-in no longer uses. */
  void (*graph_release)(void* state, orbisk_handle* graph);

  /* The primary screen's size, as the JSON value the host has ([w, h]). */
  int (*screen_size)(void* state, orbisk_reply* reply);
  /* The wall clock in seconds. */
  int (*now)(void* state, double* seconds, orbisk_reply* error);
  /* Blocks for the given seconds (a virtual clock may just advance). */
  int (*sleep)(void* state, double seconds, orbisk_reply* error);
  /* Today's local date. */
  int (*today)(void* state, int* year, int* month, int* day, orbisk_reply* error);
  /* A uniform draw from 0 .. n-1 of the process-wide random source (n > 0). */
  int (*random_below)(void* state, uint64_t n, uint64_t* out, orbisk_reply* error);
  /* The bundle folder the host runs from, as a JSON text, or null. */
  int (*bundle_dir)(void* state, orbisk_reply* reply);

  /* Members below were added after version 1: use one only when `size`
   * holds it (see Versions above). */

  /* sizeof(orbisk_plugin) as the host knows it: a plug-in writes no
   * member of orbisk_plugin that lies beyond it. */
  uint32_t plugin_size;

  /* The operations this host answers by name, as texts ending with a null
   * pointer: "Orbisk.NAME" for each NAME that orbisk_call answers and
   * "LiveGraph.NAME" for each that graph_call answers (the names are the
   * ORBISK_OP_* above). A plug-in refuses to load when one it uses is not
   * there, naming each missing one. Null: the host does not say. */
  const char* const* operations;

  /* The progress of the entry point under way: the share of its work done,
   * 0 to 1, and what it is doing (a UTF-8 text, may be empty). A host may
   * show it, and may ignore it. Null: not offered. */
  int (*progress)(void* state, double done, const char* task, orbisk_reply* error);

  /* Percentages.spin_wheel() once more, on a state of its own (`wheel`), for
   * a host that can reach its wheel from a plain function: a plug-in that
   * plays many spins calls this one where it is offered, and a draw is then
   * one call into the host. The outcome, 0 to 36, is the function's value;
   * on a failure it sets `error` and returns ORBISK_WHEEL_FAILED. It draws
   * from the same wheel as spin_wheel, with the same outcomes and failures.
   * Null: not offered (spin_wheel serves); `wheel` may be null where the
   * function needs no state. */
  int64_t (*wheel_spin)(void* wheel, orbisk_reply* error);
  void* wheel;
} orbisk_host;

/* The size of the host table of version 1, before any member was added. */
#define ORBISK_HOST_SIZE_V1 offsetof(orbisk_host, plugin_size)

/* Whether a table of struct `type` that is `size` bytes long, as its writer
 * knows it, holds the whole of `member`. */
#define ORBISK_TABLE_HOLDS(type, size, member) \
  ((size) >= offsetof(type, member) + sizeof(((type*)0)->member))

/* What a plug-in hands back. */
typedef struct orbisk_plugin {
  uint32_t sdk_version;
  void* state;
  /* Calls the entry point `name` with positional arguments (JSON list) and
   * named ones (JSON list of [name, value] pairs). */
  int (*call)(void* state, const char* name, const char* args_json, const char* kwargs_json,
              orbisk_reply* reply);
  /* The entry points' names, as a JSON list of texts. */
  int (*list)(void* state, orbisk_reply* reply);
  /* Frees the plug-in's state; the host unloads the library afterwards. */
  void (*unload)(void* state);

  /* Members below were added after version 1. The host zeroes the table
   * before the load, and a plug-in fills one in only when it knows it and
   * the host's orbisk_host.plugin_size holds it (see Versions above); a
   * null member means "not offered". */

  /* The entry points with their parameters, in the table's order, as a
   * JSON list of objects: {"name": "bet_amount_per_level", "params":
   * ["base_unit", "level"], "by_name": true}; by_name is false for an entry
   * point that takes its arguments by position only. */
  int (*describe)(void* state, orbisk_reply* reply);
} orbisk_plugin;

/* The one symbol every plug-in exports. It checks host->sdk_version and
 * host->size first and refuses what the Versions above do not allow; on
 * ORBISK_OK *plugin is filled in. */
#define ORBISK_PLUGIN_ENTRY "orbisk_plugin_load"
typedef int (*orbisk_plugin_load_fn)(const orbisk_host* host, orbisk_plugin* plugin,
                                     orbisk_reply* error);

#if defined(_WIN32)
#define ORBISK_EXPORT __declspec(dllexport)
#else
#define ORBISK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
}
#endif

#endif /* ORBISK_PLUGIN_ABI_H_ */
