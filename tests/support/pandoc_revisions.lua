-- Prints what pandoc reads of a document's tracked changes, for support/pandoc.cc:
--   R <tab> insertion|deletion <tab> author <tab> text    one line per revision span
--   T <tab> text                                          the whole text, last
-- The main text comes first, then each note in the order of its reference. Whitespace is
-- removed from the texts: the comparison is of the characters, in order.
local function squeeze(s)
  return (s:gsub('%s', ''))
end

local notes = {}
local lines = {}

local function span(el)
  local kind = el.classes[1]
  if kind == 'insertion' or kind == 'deletion' then
    local author = (el.attributes.author or ''):gsub('[\t\n]', ' ')
    table.insert(lines, 'R\t' .. kind .. '\t' .. author .. '\t' .. squeeze(pandoc.utils.stringify(el)))
  end
end

return {
  {
    traverse = 'topdown',
    Note = function(n)
      table.insert(notes, n)
      return {}, false
    end,
    -- A picture is one object character to us; pandoc's text would hold its description.
    Image = function()
      return {}
    end,
  },
  {
    Pandoc = function(doc)
      -- pandoc lifts the title block (Title, Subtitle, Author, Date, Abstract paragraphs) into
      -- the metadata; it stands first in the document.
      local text = ''
      for _, key in ipairs({'title', 'subtitle', 'author', 'date', 'abstract'}) do
        local value = doc.meta[key]
        if value then
          local items = (value.t == 'MetaList') and value or {value}
          for _, item in ipairs(items) do
            -- MetaInlines become a Plain block; MetaBlocks are blocks already.
            local ok, plain = pcall(pandoc.Plain, item)
            local blocks = ok and {plain} or item
            pandoc.walk_block(pandoc.Div(blocks), {Span = span})
            text = text .. squeeze(pandoc.utils.stringify(item))
          end
        end
      end
      pandoc.walk_block(pandoc.Div(doc.blocks), {Span = span})
      text = text .. squeeze(pandoc.utils.stringify(doc.blocks))
      for _, n in ipairs(notes) do
        pandoc.walk_block(pandoc.Div(n.content), {Span = span})
        text = text .. squeeze(pandoc.utils.stringify(n.content))
      end
      for _, line in ipairs(lines) do io.write(line, '\n') end
      io.write('T\t', text, '\n')
    end,
  },
}
