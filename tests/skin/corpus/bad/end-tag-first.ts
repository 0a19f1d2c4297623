</panel>
