/* A qemu TCG plugin that counts the guest instructions a program executes.
 *
 *   qemu-arm -plugin libinsn_count.so,out=FILE program...
 *
 * Each translated block, when it is translated, is given an inline counter
 * op that adds its own instruction count every time the block runs, so the
 * count costs no call per block. At exit the total is written to FILE as one
 * decimal line (to qemu's log, standard error by default, without out=).
 *
 * A block left half-way (a fault, or a signal) is still counted whole; the
 * game takes no faults, so its counts are exact to the block. One counter for
 * all threads: the game runs on one.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

static uint64_t executed;
static char out_path[4096];

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
}

static void report(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    char line[32];
    snprintf(line, sizeof line, "%" PRIu64 "\n", executed);
    if (out_path[0] == '\0') {
        qemu_plugin_outs(line);
        return;
    }
    FILE* f = fopen(out_path, "w");
    if (!f || fputs(line, f) == EOF || fclose(f) != 0) {
        fprintf(stderr, "insn_count: cannot write %s\n", out_path);
        exit(1);
    }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                           int argc, char** argv) {
    (void)info;
    for (int k = 0; k < argc; ++k) {
        if (strncmp(argv[k], "out=", 4) == 0 && strlen(argv[k] + 4) < sizeof out_path) {
            strcpy(out_path, argv[k] + 4);
        } else {
            fprintf(stderr, "insn_count: unknown argument \"%s\" (only out=FILE)\n", argv[k]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, report, NULL);
    return 0;
}
