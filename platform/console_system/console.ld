/* The console's programs as its kernel loads them: a static ELF executable,
 * code and read-only data in one segment at 0x8000, data and zeroes in the
 * next, and the thread-local template that start.cpp copies into its block. */
ENTRY(_start)

PHDRS {
    text PT_LOAD FILEHDR PHDRS;
    data PT_LOAD;
    tls PT_TLS;
}

SECTIONS {
    . = 0x8000 + SIZEOF_HEADERS;
    .text : {
        *(.text.unlikely .text.unlikely.*)
        *(.text.startup .text.startup.*)
        *(.text .text.* .gnu.linkonce.t.*)
        *(.glue_7t) *(.glue_7) *(.vfp11_veneer) *(.v4_bx)
    } :text
    .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) } :text
    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } :text
    .ARM.exidx : {
        PROVIDE_HIDDEN(__exidx_start = .);
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
        PROVIDE_HIDDEN(__exidx_end = .);
    } :text
    .eh_frame : { KEEP(*(.eh_frame)) } :text
    .preinit_array : {
        PROVIDE_HIDDEN(__preinit_array_start = .);
        KEEP(*(.preinit_array))
        PROVIDE_HIDDEN(__preinit_array_end = .);
    } :text
    .init_array : {
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        PROVIDE_HIDDEN(__init_array_end = .);
    } :text
    .fini_array : {
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*)))
        KEEP(*(.fini_array .dtors))
        PROVIDE_HIDDEN(__fini_array_end = .);
    } :text

    /* The data segment starts on a page of its own, at the same offset in
     * the page as in the file. */
    . = ALIGN(0x1000) + (. & 0xFFF);
    .tdata : {
        __tdata_start = .;
        *(.tdata .tdata.* .gnu.linkonce.td.*)
    } :data :tls
    .tbss : {
        __tbss_start = .;
        *(.tbss .tbss.* .gnu.linkonce.tb.*) *(.tcommon)
        __tbss_end = .;
    } :data :tls
    .data : { *(.data .data.* .gnu.linkonce.d.*) } :data
    .bss : {
        __bss_start = .;
        *(.bss .bss.* .gnu.linkonce.b.*) *(COMMON)
        . = ALIGN(8);
        __bss_end = .;
    } :data
    _end = .;
    end = .;

    /* What the C library's _init_tls and _set_tls read. */
    __tdata_source = __tdata_start;
    __tdata_size = __tbss_start - __tdata_start;
    __tbss_offset = __tbss_start - __tdata_start;
    __tbss_size = __tbss_end - __tbss_start;
    __tls_align = MAX(ALIGNOF(.tdata), ALIGNOF(.tbss));
    __arm32_tls_tcb_offset = MAX(8, __tls_align);
    __tls_size = __tbss_offset + __tbss_size;
    ASSERT(__tls_size <= 256, "the thread-local data outgrew start.cpp's block")

    /DISCARD/ : { *(.note.GNU-stack) *(.comment) *(.ARM.attributes) }
}
