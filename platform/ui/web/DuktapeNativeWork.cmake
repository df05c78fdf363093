# The page engine's native work counted against the page's script time. The engine asks the
# execution time-out hook only between bytecode instructions (every 256K of them), but many of its
# built-ins run natively for as long as their input lets them: a join over a sparse array of 2^21
# holes, an indexOf of a long needle that nearly matches everywhere, a sort of numbers as strings,
# JSON of a million values, encodeURIComponent, Object.keys of a large array, the compiler of a
# huge eval. Their loops here count their work in units (about a property access, a character or
# 64 bytes each); every 4096 units, counted over all the thread's native work, they ask the hook,
# and once the page's time is out they stop with the RangeError a script out of time gets (the
# interrupt counter at zero makes the next instruction throw again, so a catch cannot keep it
# going). Work that may run where no error can be thrown (making a string, finding a character's
# place in a long string: a short native call a bytecode loop makes again and again) only counts,
# and makes the next instruction ask the hook.
#
# Reads duk_source (duktape.c as shipped) and leaves it with the counting in place. A place that is
# not found exactly once stops the configuration: the engine's source is then not the one these
# places were chosen in.

# Replaces the one place of before in duk_source with after.
function(duk_native_patch before after)
  string(FIND "${duk_source}" "${before}" first)
  string(FIND "${duk_source}" "${before}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "duktape.c: \"${before}\" is not there once for this build to count the engine's native work")
  endif()
  string(REPLACE "${before}" "${after}" patched "${duk_source}")
  set(duk_source "${patched}" PARENT_SCOPE)
endfunction()

# Work of units (a C expression) counted right before the one place of at; thread is the C
# expression of the engine's thread there. The hook is asked and may stop the work there.
function(duk_native_work_before at thread units)
  string(REGEX MATCH "^[\t ]*" indent "${at}")
  duk_native_patch("${at}" "${indent}ravelmoor_duk_work(${thread}, (duk_size_t) (${units}));\n${at}")
  set(duk_source "${duk_source}" PARENT_SCOPE)
endfunction()

# The counter and the two ways of counting, once, after the engine's internal definitions.
duk_native_patch([=[#endif /* DUK_INTERNAL_H_INCLUDED */
]=] [=[#endif /* DUK_INTERNAL_H_INCLUDED */

/* Native work since the hook was last asked, in units, 0..4095 between calls (all the thread's
 * heaps share it: it only decides when to ask).
 */
static _Thread_local duk_uint32_t ravelmoor_duk_units;

DUK_LOCAL DUK_INLINE duk_bool_t ravelmoor_duk_counted(duk_size_t units) {
	ravelmoor_duk_units += units >= 4096U ? 4096U : (duk_uint32_t) units;
	if (DUK_LIKELY(ravelmoor_duk_units < 4096U)) {
		return 0;
	}
	ravelmoor_duk_units = 0;
	return 1;
}

DUK_LOCAL DUK_NOINLINE void ravelmoor_duk_ask(duk_hthread *thr) {
	if (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {
		thr->interrupt_init = 0;
		thr->interrupt_counter = 0;
		DUK_ERROR_RANGE(thr, "execution timeout");
		DUK_WO_NORETURN(return;);
	}
}

/* Where an error may be thrown: asks the hook every 4096 units. */
DUK_LOCAL DUK_INLINE void ravelmoor_duk_work(duk_hthread *thr, duk_size_t units) {
	if (DUK_UNLIKELY(ravelmoor_duk_counted(units))) {
		ravelmoor_duk_ask(thr);
	}
}

/* Anywhere: every 4096 units the next instruction of the thread asks the hook. */
DUK_LOCAL DUK_INLINE void ravelmoor_duk_count(duk_hthread *thr, duk_size_t units) {
	if (DUK_UNLIKELY(ravelmoor_duk_counted(units)) && thr != NULL) {
		thr->interrupt_init -= thr->interrupt_counter;
		thr->interrupt_counter = 0;
	}
}

/* Bytes a native loop handles between two counts: 1024 units, so the hook is asked every
 * 256 KB (a millisecond or so of zeroing or copying fresh memory).
 */
#define RAVELMOOR_DUK_CHUNK 65536U

/* Zeroes a buffer already on the value stack (an error thrown between chunks frees it), asking
 * the hook as it goes.
 */
DUK_LOCAL void ravelmoor_duk_zero(duk_hthread *thr, void *data, duk_size_t size) {
	duk_uint8_t *p = (duk_uint8_t *) data;
	while (size > 0) {
		duk_size_t now = size > RAVELMOOR_DUK_CHUNK ? RAVELMOOR_DUK_CHUNK : size;
		duk_memzero((void *) p, now);
		p += now;
		size -= now;
		ravelmoor_duk_work(thr, now >> 6);
	}
}

/* A fixed buffer large enough to be zeroed in chunks once it is on the value stack. */
#define RAVELMOOR_DUK_ZERO_LATER(flags, size) \
	(((flags) & (DUK_BUF_FLAG_NOZERO | DUK_BUF_FLAG_DYNAMIC | DUK_BUF_FLAG_EXTERNAL)) == 0 && (size) > RAVELMOOR_DUK_CHUNK)
]=])

# The regular-expression matcher: a step a unit, over all the thread's matches (a replace of two
# million one-letter matches never makes 4096 steps in one match). It ran up to its own limit of
# 10^9 steps a match: seconds of a backtracking pattern.
duk_native_patch("re_ctx->steps_count++;" "re_ctx->steps_count++;\n\t\travelmoor_duk_work(re_ctx->thr, 1);")

# Every character a built-in decodes (case conversion, encodeURI and its kin, trim, TextEncoder, the
# matcher's input); the decoder throws on a bad character, so its callers take an error there.
duk_native_work_before([=[	if (duk_unicode_decode_xutf8(thr, ptr, ptr_start, ptr_end, &cp)) {
		return cp;
	}
	DUK_ERROR_INTERNAL(thr);]=] thr 1)

# Array built-ins (join, concat, slice, splice, sort, reverse, shift, unshift, indexOf and
# lastIndexOf, forEach and the other iterations, reduce): each element read, tested, written or
# deleted, holes of a sparse array of length 2^32-1 as much as values. Join also counts the bytes
# of each intermediate join: it joins again what it joined so far every 4096 elements, so its work
# grows with the square of the length (11 s for 2^21 holes joined with "a").
set(duk_element_access [=[
#define duk_get_prop_index(thr, obj_idx, arr_idx) (ravelmoor_duk_work((thr), 1), duk_get_prop_index((thr), (obj_idx), (arr_idx)))
#define duk_has_prop_index(thr, obj_idx, arr_idx) (ravelmoor_duk_work((thr), 1), duk_has_prop_index((thr), (obj_idx), (arr_idx)))
#define duk_put_prop_index(thr, obj_idx, arr_idx) (ravelmoor_duk_work((thr), 1), duk_put_prop_index((thr), (obj_idx), (arr_idx)))
#define duk_del_prop_index(thr, obj_idx, arr_idx) (ravelmoor_duk_work((thr), 1), duk_del_prop_index((thr), (obj_idx), (arr_idx)))
]=])
set(duk_element_access_end [=[
#undef duk_get_prop_index
#undef duk_has_prop_index
#undef duk_put_prop_index
#undef duk_del_prop_index
]=])
duk_native_patch([=[#line 1 "duk_bi_array.c"
]=] "${duk_element_access}#line 1 \"duk_bi_array.c\"\n")
duk_native_patch([=[#line 1 "duk_bi_boolean.c"
]=] "${duk_element_access_end}#line 1 \"duk_bi_boolean.c\"\n")
duk_native_patch([=[			duk_join(thr, (duk_idx_t) count); /* -> [ sep ToObject(this) len str ] */
]=] [=[			duk_join(thr, (duk_idx_t) count); /* -> [ sep ToObject(this) len str ] */
			ravelmoor_duk_work(thr, (duk_size_t) (DUK_HSTRING_GET_BYTELEN(duk_known_hstring(thr, -1)) >> 6));
]=])
# A sort's comparison as strings turns both numbers into text: 35 s for 300,000 numbers.
duk_native_work_before([=[	ret = duk_js_string_compare(h1, h2); /* retval is directly usable */
]=] thr 8)

# Typed arrays made from, or set from, an array-like object: each element read.
duk_native_patch([=[#line 1 "duk_bi_buffer.c"
]=] "${duk_element_access}#line 1 \"duk_bi_buffer.c\"\n")
duk_native_patch([=[#line 1 "duk_bi_cbor.c"
]=] "${duk_element_access_end}#line 1 \"duk_bi_cbor.c\"\n")

# Arguments from an array-like object (Function.prototype.apply, Reflect.apply and construct).
duk_native_work_before([=[			duk_get_prop_index(thr, idx, (duk_uarridx_t) i);
		}
		return (duk_idx_t) len;]=] thr 1)

# indexOf, lastIndexOf and includes of a string: each place looked at, and the bytes compared
# where its first byte matches (a needle of 4,000 characters in 4 million took 1.7 s).
duk_native_patch([=[	firstbyte = q_start[0]; /* leading byte of match string */
	while (p <= p_end && p >= p_start) {
]=] [=[	firstbyte = q_start[0]; /* leading byte of match string */
	while (p <= p_end && p >= p_start) {
		ravelmoor_duk_work(thr, (duk_size_t) (1 + (*p == firstbyte ? q_blen >> 6 : 0)));
]=])
# replace and split with a string: the same search.
foreach(duk_search_loop IN ITEMS
    [=[			while (p <= p_end) {
				DUK_ASSERT(p + q_blen <= DUK_HSTRING_GET_DATA(h_input) + DUK_HSTRING_GET_BYTELEN(h_input));
				if (duk_memcmp(]=]
    [=[			while (p <= p_end) {
				DUK_ASSERT(p + q_blen <= DUK_HSTRING_GET_DATA(h_input) + DUK_HSTRING_GET_BYTELEN(h_input));
				DUK_ASSERT(q_blen > 0); /* no issues with empty memcmp() */
]=])
  string(REPLACE "while (p <= p_end) {\n" "while (p <= p_end) {\n\t\t\t\travelmoor_duk_work(thr, (duk_size_t) (1 + (*p == *q_start ? q_blen >> 6 : 0)));\n"
    duk_search_counted "${duk_search_loop}")
  duk_native_patch("${duk_search_loop}" "${duk_search_counted}")
endforeach()
# split: each piece it makes (split("") of a long string makes a string a character).
duk_native_patch([=[	for (;;) {
		/*
		 *  The specification uses RegExp [[Match]] to attempt match at specific
]=] [=[	for (;;) {
		ravelmoor_duk_work(thr, 1);
		/*
		 *  The specification uses RegExp [[Match]] to attempt match at specific
]=])
# repeat: the bytes it copies, 64 KB at a time ('xy'.repeat(2.5e7) copied 50 MB in one go, and
# the hook was asked once, before it began).
duk_native_patch([=[			duk_memcpy((void *) p, (const void *) src, copy_size);
			p += copy_size;
		}

		src = (const duk_uint8_t *) buf; /* Use buf as source for larger copies. */
		copy_size = (duk_size_t) (p - buf);
]=] [=[			duk_memcpy((void *) p, (const void *) src, copy_size);
			p += copy_size;
			ravelmoor_duk_work(thr, copy_size >> 6);
		}

		src = (const duk_uint8_t *) buf; /* Use buf as source for larger copies. */
		copy_size = (duk_size_t) (p - buf);
		/* A whole number of the input's copies, so the pattern goes on. */
		if (copy_size > RAVELMOOR_DUK_CHUNK && input_blen <= RAVELMOOR_DUK_CHUNK) {
			copy_size = RAVELMOOR_DUK_CHUNK - RAVELMOOR_DUK_CHUNK % input_blen;
		}
]=])
# String.fromCharCode and fromCodePoint: each argument (up to the value stack's million).
duk_native_work_before([=[		/* XXX: could improve bufwriter handling to write multiple codepoints
		 * with one ensure call but the relative benefit would be quite small.
]=] thr 1)

# JSON: each value parsed or written, and each 64 bytes of a string read or quoted.
duk_native_work_before([=[	DUK_DDD(DUK_DDDPRINT("parse_value: initial x=%ld", (long) x));
]=] thr 1)
duk_native_work_before([=[		safe = DUK__JSON_DECSTR_CHUNKSIZE;
]=] js_ctx->thr 1)
duk_native_work_before([=[	DUK_DDD(DUK_DDDPRINT("duk__json_enc_value: idx_holder=%ld, holder=%!T, key=%!T",
]=] thr 1)
duk_native_work_before([=[		now = (left > DUK__JSON_ENCSTR_CHUNKSIZE ? DUK__JSON_ENCSTR_CHUNKSIZE : left);
]=] thr 1)

# Duktape.enc and dec (hex, base64): the bytes, before each call's one pass over them.
duk_native_work_before([=[	DUK_ASSERT(ptr != NULL);
	return (const duk_uint8_t *) ptr;
}]=] thr "*out_len >> 6")

# The keys of an object listed (Object.keys, getOwnPropertyNames, for-in, JSON of objects): each
# key, an array's index made into a string among them.
duk_native_patch([=[DUK_LOCAL void duk__add_enum_key(duk_hthread *thr, duk_hstring *k) {
]=] [=[DUK_LOCAL void duk__add_enum_key(duk_hthread *thr, duk_hstring *k) {
	ravelmoor_duk_work(thr, 1);
]=])

# The compiler (eval, new Function, a timer's text, a page's script, a RegExp's pattern): each
# window of source characters the lexer reads (compiling runs at a few MB a second).
duk_native_work_before([=[	/* Use temporaries and update lex_ctx only when finished. */
	input_line = lex_ctx->input_line;
]=] lex_ctx->thr DUK_LEXER_BUFFER_SIZE)

# Counted only. A character's byte offset in a long non-ASCII string is found by scanning from
# the nearest known place: charAt, charCodeAt and substring at random places of a string of 4
# million characters take 20 us a call, and a loop of such calls reached the hook only every
# 256K instructions (seconds). A new string: its bytes (a loop of "+" on a string of megabytes).
duk_native_patch([=[	byte_offset = (duk_uint32_t) (p_found - p_start);
]=] [=[	ravelmoor_duk_count(thr,
	                    (duk_size_t) (((sce != NULL && dist_sce <= dist_start && dist_sce <= dist_end)
	                                       ? dist_sce
	                                       : (dist_start <= dist_end ? dist_start : dist_end)) >>
	                                  6));
	byte_offset = (duk_uint32_t) (p_found - p_start);
]=])
duk_native_patch([=[	strhash = duk_heap_hashstring(heap, str, (duk_size_t) blen);

	/* String table lookup. */
]=] [=[	ravelmoor_duk_count(heap->curr_thread, (duk_size_t) (blen >> 6));
	strhash = duk_heap_hashstring(heap, str, (duk_size_t) blen);

	/* String table lookup. */
]=])

# Buffers (an ArrayBuffer, a typed array or a Node.js Buffer of a length): zeroed 64 KB at a time
# once on the value stack, each piece counted (new Uint8Array(6e7) zeroed 60 MB, a third of a
# second, between two asks of the hook).
duk_native_patch([=[	h = duk_hbuffer_alloc(thr->heap, size, flags, &buf_data);
	if (DUK_UNLIKELY(h == NULL)) {
		DUK_ERROR_ALLOC_FAILED(thr);
		DUK_WO_NORETURN(return NULL;);
	}

	tv_slot = thr->valstack_top;
	DUK_TVAL_SET_BUFFER(tv_slot, h);
	DUK_HBUFFER_INCREF(thr, h);
	thr->valstack_top++;

	return (void *) buf_data;
]=] [=[	h = duk_hbuffer_alloc(thr->heap,
	                      size,
	                      RAVELMOOR_DUK_ZERO_LATER(flags, size) ? (flags | DUK_BUF_FLAG_NOZERO) : flags,
	                      &buf_data);
	if (DUK_UNLIKELY(h == NULL)) {
		DUK_ERROR_ALLOC_FAILED(thr);
		DUK_WO_NORETURN(return NULL;);
	}

	tv_slot = thr->valstack_top;
	DUK_TVAL_SET_BUFFER(tv_slot, h);
	DUK_HBUFFER_INCREF(thr, h);
	thr->valstack_top++;

	if (RAVELMOOR_DUK_ZERO_LATER(flags, size)) {
		ravelmoor_duk_zero(thr, buf_data, size);
	}
	return (void *) buf_data;
]=])

# The regular-expression compiler's case folding: each piece of a class's range it canonicalizes
# under the i flag (about half a microsecond each: a class of [\u0000-\uffff] took 1.7 ms, and a
# pattern of 20,000 of them half a minute in one look at the source).
duk_native_patch([=[	for (i = r1 + 1; i <= r2;) {
		/* Input codepoint space processed up to i-1, and
]=] [=[	for (i = r1 + 1; i <= r2;) {
		ravelmoor_duk_work(re_ctx->thr, 16);
		/* Input codepoint space processed up to i-1, and
]=])

# Counted only, as a backstop for any native work that fills what it allocates (a copy, a slice, a
# string made): each allocation's bytes, so a loop of large allocations has its next instruction
# ask the hook.
foreach(duk_alloc_entry IN ITEMS
    [=[DUK_INTERNAL DUK_INLINE_PERF DUK_HOT void *duk_heap_mem_alloc(duk_heap *heap, duk_size_t size) {
	void *res;
]=]
    [=[DUK_INTERNAL DUK_INLINE_PERF DUK_HOT void *duk_heap_mem_realloc(duk_heap *heap, void *ptr, duk_size_t newsize) {
	void *res;
]=])
  string(FIND "${duk_alloc_entry}" "newsize" duk_is_realloc)
  if(duk_is_realloc EQUAL -1)
    set(duk_alloc_size size)
  else()
    set(duk_alloc_size newsize)
  endif()
  duk_native_patch("${duk_alloc_entry}" "${duk_alloc_entry}\n\travelmoor_duk_count(heap->curr_thread, ${duk_alloc_size} >> 6);\n")
endforeach()
